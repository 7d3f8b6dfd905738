// PlatformConventions.cpp - the rules built on the platform's facts: the library
// search list and the places of a runtime image's libraries.
#include "PlatformConventions.h"

#include "FileUtils.h"

namespace PlatformConventions {

namespace {

// The path without its trailing components `relative`, when they match; false
// otherwise.
bool stripTail(WideString path, WideString relative, WideString& rest) {
    while (!relative.empty()) {
        if (path.empty() ||
            !tstrings::equalsText(FileUtils::lastComponent(path),
                                  FileUtils::lastComponent(relative), fileNameComparison())) {
            return false;
        }
        path = FileUtils::parentPath(path);
        relative = FileUtils::parentPath(relative);
    }
    rest = path;
    return true;
}

} // namespace

WideString runtimeDirectoryOf(const WideString& launcherLibraryPath) {
    for (const WideString& candidate : launcherLibraryCandidates()) {
        WideString directory;
        if (stripTail(launcherLibraryPath, candidate, directory)) {
            return directory;
        }
    }
    return FileUtils::parentPath(FileUtils::parentPath(launcherLibraryPath));
}

WideString serverJvmLibraryOf(const WideString& launcherLibraryPath) {
    return FileUtils::joinPath(runtimeDirectoryOf(launcherLibraryPath), serverJvmLibrary());
}

WideString splashScreenLibraryOf(const WideString& launcherLibraryPath) {
    return FileUtils::joinPath(runtimeDirectoryOf(launcherLibraryPath), splashScreenLibrary());
}

bool searchListContains(const WideString& list, const WideString& entry) {
    // The entries are compared where they stand in the list, without a copy of
    // each; an empty list has none.
    if (list.empty()) {
        return false;
    }
    const std::wstring_view separator = FileUtils::pathListSeparator();
    const std::wstring_view text = list;
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(separator, start);
        const size_t end = found == std::wstring_view::npos ? text.size() : found;
        if (tstrings::equalsText(text.substr(start, end - start), entry, fileNameComparison())) {
            return true;
        }
        if (found == std::wstring_view::npos) {
            return false;
        }
        start = found + separator.size();
    }
}

WideString appendToSearchList(const WideString& list, const WideString& entry) {
    if (list.empty() && !emptySearchListKeepsSeparator) {
        return entry;
    }
    return list + FileUtils::pathListSeparator() + entry;
}

} // namespace PlatformConventions
