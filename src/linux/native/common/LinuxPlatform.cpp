// LinuxPlatform.cpp - the facts of Linux that the launcher goes by (only Linux
// specific data).
#include "Platform.h"

namespace Platform {

constexpr Facts facts{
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
    // userConfigRoots: XDG_CONFIG_HOME is often unset, and its default is HOME's
    // .config.
    {{{L"XDG_CONFIG_HOME", L"", false}, {L"HOME", L".config", true}}},
};

} // namespace Platform
