// WinPlatformConventions.cpp - configuration file names and PATH lists on Windows
// (only Win32 specific code).
#include "PlatformConventions.h"

#include "FileUtils.h"
#include "MessageText.h"
#include "WinHeaders.h"

namespace PlatformConventions {

WideString cfgFileName(const WideString& launcherPath) {
    return FileUtils::removeExtension(FileUtils::lastComponent(launcherPath)) + L".cfg";
}

WideString launcherDirectory(const WideString& launcherPath) {
    const WideString parent = FileUtils::parentPath(launcherPath);
    // "C:" and "\\?\C:" name the current directory of the drive, not its root.
    if (!parent.empty() && parent.back() == L':') {
        return parent + FileUtils::preferredPathSeparator();
    }
    return parent;
}

WideString directoryMacroValue(const WideString& directory) {
    const size_t size = directory.size();
    if (size >= 2 && FileUtils::isPathSeparator(directory[size - 1]) &&
        directory[size - 2] == L':') {
        return directory.substr(0, size - 1);
    }
    return directory;
}

const WideString& librarySearchVariable() {
    static const WideString name = L"PATH";
    return name;
}

bool searchListContains(const WideString& list, const WideString& entry) {
    const WideString wanted = tstrings::lowerCase(entry);
    for (const WideString& piece :
         tstrings::splitOn(tstrings::lowerCase(list), FileUtils::pathListSeparator())) {
        if (piece == wanted) {
            return true;
        }
    }
    return false;
}

WideString appendToSearchList(const WideString& list, const WideString& entry) {
    // An unset or empty PATH gives ";" followed by the entry.
    return list + FileUtils::pathListSeparator() + entry;
}

WideString lostCharactersAdvice() {
    if (GetACP() == CP_UTF8) {
        return L"it holds a lone UTF-16 surrogate, which UTF-8 cannot hold; the JVM receives "
               L"U+FFFD in its place";
    }
    MessageText text;
    text << L"the ANSI code page (" << GetACP()
         << L") cannot hold some of its characters; the JVM receives the code page's default "
            L"character in their place. The UTF-8 variant of the launcher (applauncher-utf8.exe) "
            L"keeps every character";
    return text.str();
}

} // namespace PlatformConventions
