// LinuxPlatformFacts.cpp - the facts of the shared tests for Linux, written apart
// from the launcher's own (LinuxPlatform.cpp), which they are compared with.
#include "PlatformFacts.h"

#include <cerrno>

namespace test::platform {

constexpr Platform::Facts facts{
    L"/",                                       // pathSeparators
    L':',                                       // pathListSeparator
    false,                                      // rootsAreDrives
    tstrings::EXACT,                            // fileNameComparison
    false,                                      // cfgFileNameDropsExtension
    L"LD_LIBRARY_PATH",                         // librarySearchVariable
    false,                                      // emptySearchListKeepsSeparator
    {{L"lib/libjli.so", L"lib/jli/libjli.so"}}, // launcherLibraryCandidates
    L"lib/server/libjvm.so",                    // serverJvmLibrary
    L"lib/libsplashscreen.so",                  // splashScreenLibrary
    {{{L"XDG_CONFIG_HOME", L"", false}, {L"HOME", L".config", true}}}, // userConfigRoots
};
const bool searchListIgnoresLetterCase = facts.fileNameComparison == tstrings::NO_CASE;

const wchar_t* const executableSuffix = L"";
const wchar_t* const fileSystemRoot = L"/";
const wchar_t* const fileSystemRootMacroValue = L"/";
const bool environmentNamesIgnoreLetterCase = false;
const bool ctrlZEndsTheText = false;
const int errnoOfReadingADirectory = EISDIR;

WideString absolutePath(const WideString& slashPath) {
    return slashPath;
}

std::string launchDataEnvironmentText(const WideString& text) {
    // The count and character form is needed to append a NUL: a "\0" literal would be taken as
    // empty text.
    return tstrings::encodeUtf8(text) + std::string(1, '\0');
}

} // namespace test::platform
