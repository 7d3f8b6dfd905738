// WinPeFixtureDependency.cpp - a DLL of our own, the non-system import of the flawed fixture
// (only Win32 specific code).
extern "C" __declspec(dllexport) int peFixtureDependency() {
    return 0;
}
