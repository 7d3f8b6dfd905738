// LinuxPlatformConventions.cpp - configuration file names and LD_LIBRARY_PATH
// lists on Linux (only Linux specific code).
#include "PlatformConventions.h"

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

bool searchListContains(const WideString& list, const WideString& entry) {
    for (const WideString& piece : tstrings::splitOn(list, FileUtils::pathListSeparator())) {
        if (piece == entry) {
            return true;
        }
    }
    return false;
}

WideString appendToSearchList(const WideString& list, const WideString& entry) {
    return list.empty() ? entry : list + FileUtils::pathListSeparator() + entry;
}

WideString lostCharactersAdvice() {
    return L"the locale's encoding cannot hold some of its characters; the JVM receives \"?\" "
           L"in their place. A UTF-8 locale (LANG or LC_ALL) keeps every character";
}

} // namespace PlatformConventions
