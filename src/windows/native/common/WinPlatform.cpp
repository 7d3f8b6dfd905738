// WinPlatform.cpp - the facts of Windows that the launcher goes by (only Win32
// specific data).
#include "Platform.h"

namespace Platform {

constexpr Facts facts{
    L"\\/",                   // pathSeparators
    L';',                     // pathListSeparator
    true,                     // rootsAreDrives
    tstrings::NO_CASE,        // fileNameComparison
    true,                     // cfgFileNameDropsExtension
    L"PATH",                  // librarySearchVariable
    true,                     // emptySearchListKeepsSeparator
    {{L"bin\\jli.dll"}},      // launcherLibraryCandidates
    L"bin\\server\\jvm.dll",  // serverJvmLibrary
    L"bin\\splashscreen.dll", // splashScreenLibrary
    // userConfigRoots: a user's session always sets both.
    {{{L"LOCALAPPDATA", L"", true}, {L"APPDATA", L"", true}}},
};

} // namespace Platform
