// LinuxPlatformConventions.cpp - the launch's facts on Linux: configuration file
// names, LD_LIBRARY_PATH, the layout of a Java runtime image and the bytes of its
// environment (only Linux specific code).
#include "PlatformConventions.h"

#include <cstdlib>

#include "FileUtils.h"

namespace PlatformConventions {

WideString cfgFileName(const WideString& launcherPath) {
    return FileUtils::lastComponent(launcherPath) + L".cfg";
}

WideString launcherDirectory(const WideString& launcherPath) {
    const WideString parent = FileUtils::parentPath(launcherPath);
    if (parent.empty() && !launcherPath.empty() && FileUtils::isPathSeparator(launcherPath[0])) {
        return WideString(1, FileUtils::preferredPathSeparator());
    }
    return parent;
}

WideString directoryMacroValue(const WideString& directory) {
    return directory;
}

const WideString& librarySearchVariable() {
    static const WideString name = L"LD_LIBRARY_PATH";
    return name;
}

const bool emptySearchListKeepsSeparator = false;

WideString lostCharactersAdvice() {
    return L"the locale's encoding cannot hold some of its characters; the JVM receives \"?\" "
           L"in their place. A UTF-8 locale (LANG or LC_ALL) keeps every character";
}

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

} // namespace PlatformConventions
