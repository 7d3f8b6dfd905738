// WinPlatformConventions.cpp - the launch's facts on Windows: configuration file
// names, PATH, the layout of a Java runtime image and the UTF-16 texts of its
// environment (only Win32 specific code).
#include "PlatformConventions.h"

#include <cstring>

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

// An unset or empty PATH gives ";" followed by the entry.
const bool emptySearchListKeepsSeparator = true;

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

namespace {

// Copies UTF-16 units up to the zero unit out of a block that may be unaligned.
std::wstring readUnits(const char* text) {
    std::wstring units;
    for (const char* at = text;; at += sizeof(wchar_t)) {
        wchar_t unit;
        std::memcpy(&unit, at, sizeof(unit));
        if (unit == L'\0') {
            return units;
        }
        units.push_back(unit);
    }
}

} // namespace

const StringArray& launcherLibraryCandidates() {
    static const StringArray candidates{L"bin\\jli.dll"};
    return candidates;
}

const WideString& serverJvmLibrary() {
    static const WideString path(L"bin\\server\\jvm.dll");
    return path;
}

const WideString& splashScreenLibrary() {
    static const WideString path(L"bin\\splashscreen.dll");
    return path;
}

std::string encodeEnvironmentText(const WideString& text) {
    std::string bytes(reinterpret_cast<const char*>(text.c_str()),
                      (text.size() + 1) * sizeof(wchar_t));
    return bytes;
}

bool setEnvironmentVariable(const char* name, const char* value) {
    return SetEnvironmentVariableW(readUnits(name).c_str(), readUnits(value).c_str()) != 0;
}

std::string environmentTextAsUtf8(const char* text) {
    return tstrings::encodeUtf8(readUnits(text));
}

tstrings::Comparison fileNameComparison() {
    return tstrings::NO_CASE;
}

} // namespace PlatformConventions
