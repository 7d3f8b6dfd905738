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
    MessageText text;
    text << L"the ANSI code page (" << GetACP()
         << L") cannot hold some of its characters; the JVM receives the code page's default "
            L"character in their place. The UTF-8 variant of the launcher (applauncher-utf8.exe) "
            L"keeps every character";
    return text.str();
}

} // namespace PlatformConventions
