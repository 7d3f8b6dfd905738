// LinuxElfFlawedFixture.cpp - a program with everything the executable checks reject: it
// exports every global symbol beside jvmLauncherGetAPI, needs the shared C++ runtime and
// keeps its symbol table. The checks' own test runs them on it and expects each of them to
// fail (only Linux specific code).
#include <string>

extern "C" __attribute__((visibility("default"))) int aaaExtraExport() {
    return static_cast<int>(std::to_string(1).size());
}

extern "C" __attribute__((visibility("default"))) const void* jvmLauncherGetAPI() {
    return reinterpret_cast<const void*>(&aaaExtraExport);
}

int main() {
    return jvmLauncherGetAPI() != nullptr ? 0 : 1;
}
