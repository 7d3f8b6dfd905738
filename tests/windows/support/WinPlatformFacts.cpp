// WinPlatformFacts.cpp - the facts of the shared tests for Windows, written apart
// from the launcher's own (WinPlatform.cpp), which they are compared with.
#include "PlatformFacts.h"

#include <cerrno>

namespace test::platform {

constexpr Platform::Facts facts{
    L"\\/",                                                    // pathSeparators
    L';',                                                      // pathListSeparator
    true,                                                      // rootsAreDrives
    tstrings::NO_CASE,                                         // fileNameComparison
    true,                                                      // cfgFileNameDropsExtension
    L"PATH",                                                   // librarySearchVariable
    true,                                                      // emptySearchListKeepsSeparator
    {{L"bin\\jli.dll"}},                                       // launcherLibraryCandidates
    L"bin\\server\\jvm.dll",                                   // serverJvmLibrary
    L"bin\\splashscreen.dll",                                  // splashScreenLibrary
    {{{L"LOCALAPPDATA", L"", true}, {L"APPDATA", L"", true}}}, // userConfigRoots
};
const bool searchListIgnoresLetterCase = facts.fileNameComparison == tstrings::NO_CASE;

const wchar_t* const executableSuffix = L".exe";
const wchar_t* const fileSystemRoot = L"C:\\";
const wchar_t* const fileSystemRootMacroValue = L"C:";
const bool environmentNamesIgnoreLetterCase = true;
const bool ctrlZEndsTheText = true;
const int errnoOfReadingADirectory = EACCES;

// The path must begin with a slash: "/a/b" gives C:\a\b, while "a" would give C:a, which is
// relative to the drive's current directory.
WideString absolutePath(const WideString& slashPath) {
    WideString path = L"C:" + slashPath;
    for (wchar_t& unit : path) {
        if (unit == L'/') {
            unit = L'\\';
        }
    }
    return path;
}

// UTF-16 units, low byte first, and a zero unit.
std::string launchDataEnvironmentText(const WideString& text) {
    std::string bytes;
    // The appended zero unit adds two zero bytes, so U+4E2D gives 2D 4E 00 00.
    for (const wchar_t unit : text + L'\0') {
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>((unit >> 8) & 0xff);
    }
    return bytes;
}

} // namespace test::platform
