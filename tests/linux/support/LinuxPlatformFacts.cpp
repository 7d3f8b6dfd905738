// LinuxPlatformFacts.cpp - the facts of the shared tests for Linux.
#include "PlatformFacts.h"

#include <cerrno>

namespace test::platform {

const wchar_t* const executableSuffix = L"";
const wchar_t* const fileSystemRoot = L"/";
const wchar_t* const fileSystemRootMacroValue = L"/";
const wchar_t listSeparator = L':';
const bool searchListIgnoresLetterCase = false;
// Appending /app to an empty list gives "/app", not ":/app"; the dynamic linker would read the
// empty entry before the colon as the current directory.
const bool appendToEmptySearchListWritesTheSeparator = false;
const bool environmentNamesIgnoreLetterCase = false;
const bool ctrlZEndsTheText = false;
// Linux lets a directory be opened for reading; it is the read that fails, with EISDIR.
const int errnoOfReadingADirectory = EISDIR;
const std::vector<UserConfigRoot> userConfigRoots = {{L"XDG_CONFIG_HOME", L"", false},
                                                     {L"HOME", L".config", true}};

WideString absolutePath(const WideString& slashPath) {
    return slashPath;
}

StringArray runtimeLibraryCandidates() {
    return {L"lib/libjli.so", L"lib/jli/libjli.so"};
}

std::string launchDataEnvironmentText(const WideString& text) {
    // The count and character form is needed to append a NUL: a "\0" literal would be taken as
    // empty text.
    return tstrings::encodeUtf8(text) + std::string(1, '\0');
}

} // namespace test::platform
