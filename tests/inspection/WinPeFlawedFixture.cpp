// WinPeFlawedFixture.cpp - a console program with everything the executable checks reject:
// no resources, a second export before jvmLauncherGetAPI and an import from a DLL of our own.
// The checks' own test runs them on it and expects each of them to fail (only Win32 specific
// code).
extern "C" __declspec(dllimport) int peFixtureDependency();

extern "C" __declspec(dllexport) int aaaExtraExport() {
    return 1;
}

extern "C" __declspec(dllexport) const void* jvmLauncherGetAPI() {
    return reinterpret_cast<const void*>(&aaaExtraExport);
}

int main() {
    return peFixtureDependency();
}
