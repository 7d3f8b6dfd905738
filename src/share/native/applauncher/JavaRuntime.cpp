// JavaRuntime.cpp - the platform-independent reasoning about runtime image paths.
#include "JavaRuntime.h"

#include "FileUtils.h"

namespace JavaRuntime {

namespace {

// The path without its trailing components `relative`, when they match; false
// otherwise.
bool stripTail(WideString path, WideString relative, WideString& rest) {
    // Components are compared from the last one backwards, so with `relative` lib/x and a path
    // /rt/lib/x two rounds match and /rt is left. A path that runs out first counts as no match.
    while (!relative.empty()) {
        if (path.empty() ||
            !tstrings::equalsText(FileUtils::lastComponent(path),
                                  FileUtils::lastComponent(relative), fileNameComparison())) {
            return false;
        }
        path = FileUtils::parentPath(path);
        relative = FileUtils::parentPath(relative);
    }
    // Written only after every component matched, so a failed attempt leaves the caller's `rest`
    // untouched.
    rest = path;
    return true;
}

} // namespace

WideString runtimeDirectoryOf(const WideString& launcherLibraryPath) {
    // The candidates are tried in search order and the first whose whole tail matches decides the
    // directory.
    for (const WideString& candidate : launcherLibraryCandidates()) {
        WideString directory;
        if (stripTail(launcherLibraryPath, candidate, directory)) {
            return directory;
        }
    }
    return FileUtils::parentPath(FileUtils::parentPath(launcherLibraryPath));
}

// Only joins paths; whether the library exists there is not checked.
WideString serverJvmLibraryOf(const WideString& launcherLibraryPath) {
    return FileUtils::joinPath(runtimeDirectoryOf(launcherLibraryPath), serverJvmLibrary());
}

WideString splashScreenLibraryOf(const WideString& launcherLibraryPath) {
    return FileUtils::joinPath(runtimeDirectoryOf(launcherLibraryPath), splashScreenLibrary());
}

} // namespace JavaRuntime
