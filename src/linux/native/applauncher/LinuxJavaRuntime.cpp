// LinuxJavaRuntime.cpp - the Linux Java runtime image and the environment form of
// its launch data (only Linux specific code).
#include "JavaRuntime.h"

#include <cstdlib>

namespace JavaRuntime {

const StringArray& launcherLibraryCandidates() {
    static const StringArray candidates{L"lib/libjli.so", L"lib/jli/libjli.so"};
    return candidates;
}

const WideString& serverJvmLibrary() {
    static const WideString path(L"lib/server/libjvm.so");
    return path;
}

const WideString& splashScreenLibrary() {
    static const WideString path(L"lib/libsplashscreen.so");
    return path;
}

std::string encodeEnvironmentText(const WideString& text) {
    // The bytes the texts were read from: a value taken from the environment may
    // hold bytes that are no text in the locale, and they must come back as they
    // were, as they do when the restart sets the same pair.
    return tstrings::encodeAnsi(text) + '\0';
}

bool setEnvironmentVariable(const char* name, const char* value) {
    return setenv(name, value, 1) == 0;
}

std::string environmentTextAsUtf8(const char* text) {
    return text;
}

tstrings::Comparison fileNameComparison() {
    return tstrings::EXACT;
}

} // namespace JavaRuntime
