// PlatformConventions.cpp - the rules built on the platform's facts: the
// configuration file name, the launcher's directory, the library search list and
// the places of a runtime image's libraries.
#include "PlatformConventions.h"

#include "FileUtils.h"
#include "Platform.h"

namespace PlatformConventions {

using Platform::facts;

namespace {

// The path without its trailing components `relative`, when they match; false
// otherwise.
bool stripTail(WideString path, WideString relative, WideString& rest) {
    while (!relative.empty()) {
        if (path.empty() ||
            !tstrings::equalsText(FileUtils::lastComponent(path),
                                  FileUtils::lastComponent(relative), facts.fileNameComparison)) {
            return false;
        }
        path = FileUtils::parentPath(path);
        relative = FileUtils::parentPath(relative);
    }
    rest = path;
    return true;
}

} // namespace

WideString cfgFileName(const WideString& launcherPath) {
    const WideString fileName = FileUtils::lastComponent(launcherPath);
    return (facts.cfgFileNameDropsExtension ? FileUtils::removeExtension(fileName) : fileName) +
           L".cfg";
}

WideString launcherDirectory(const WideString& launcherPath) {
    const WideString parent = FileUtils::parentPath(launcherPath);
    if (facts.rootsAreDrives) {
        // "C:" and "\\?\C:" name the current directory of the drive, not its root.
        const bool drive = !parent.empty() && parent.back() == L':';
        return drive ? parent + FileUtils::preferredPathSeparator() : parent;
    }
    // The parent path of "/Hello" is empty: the launcher lies in the root.
    if (parent.empty() && !launcherPath.empty() && FileUtils::isPathSeparator(launcherPath[0])) {
        return WideString(1, FileUtils::preferredPathSeparator());
    }
    return parent;
}

WideString directoryMacroValue(const WideString& directory) {
    const size_t size = directory.size();
    if (facts.rootsAreDrives && size >= 2 && FileUtils::isPathSeparator(directory[size - 1]) &&
        directory[size - 2] == L':') {
        return directory.substr(0, size - 1);
    }
    return directory;
}

WideString runtimeDirectoryOf(const WideString& launcherLibraryPath) {
    for (const wchar_t* candidate : facts.launcherLibraryCandidates) {
        WideString directory;
        if (stripTail(launcherLibraryPath, candidate, directory)) {
            return directory;
        }
    }
    return FileUtils::parentPath(FileUtils::parentPath(launcherLibraryPath));
}

WideString serverJvmLibraryOf(const WideString& launcherLibraryPath) {
    return FileUtils::joinPath(runtimeDirectoryOf(launcherLibraryPath), facts.serverJvmLibrary);
}

WideString splashScreenLibraryOf(const WideString& launcherLibraryPath) {
    return FileUtils::joinPath(runtimeDirectoryOf(launcherLibraryPath), facts.splashScreenLibrary);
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
        if (tstrings::equalsText(text.substr(start, end - start), entry,
                                 facts.fileNameComparison)) {
            return true;
        }
        if (found == std::wstring_view::npos) {
            return false;
        }
        start = found + separator.size();
    }
}

WideString appendToSearchList(const WideString& list, const WideString& entry) {
    if (list.empty() && !facts.emptySearchListKeepsSeparator) {
        return entry;
    }
    return list + FileUtils::pathListSeparator() + entry;
}

} // namespace PlatformConventions
