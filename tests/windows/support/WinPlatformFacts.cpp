// WinPlatformFacts.cpp - the facts of the shared tests for Windows.
#include "PlatformFacts.h"

#include <cerrno>

namespace test::platform {

// Windows values that the shared tests compare against or build their input from, so one test body
// can hold on several platforms. The constants are plain data; the functions turn platform-neutral
// input into the Windows form.
const wchar_t* const executableSuffix = L".exe";
const wchar_t* const fileSystemRoot = L"C:\\";
const wchar_t* const fileSystemRootMacroValue = L"C:";
const wchar_t listSeparator = L';';
const bool searchListIgnoresLetterCase = true;
const bool appendToEmptySearchListWritesTheSeparator = true;
const bool environmentNamesIgnoreLetterCase = true;
const bool ctrlZEndsTheText = true;
const int errnoOfReadingADirectory = EACCES;
const std::vector<UserConfigRoot> userConfigRoots = {{L"LOCALAPPDATA", L"", true},
                                                     {L"APPDATA", L"", true}};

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

StringArray runtimeLibraryCandidates() {
    return {L"bin\\jli.dll"};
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
