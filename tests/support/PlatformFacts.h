// PlatformFacts.h - what the shared tests need to know about the platform they
// run on, written down by hand for each platform (tests/linux/support and
// tests/windows/support), so that one test states the rule of both builds and
// each build checks its own side of it. The facts that the launcher goes by are
// written down as a Platform::Facts of their own, apart from the launcher's, so
// that the two can be compared (PlatformTest.cpp) and cannot differ in shape;
// beside them are those that only the tests need.
#pragma once

#include <string>

#include "Platform.h"
#include "tstrings.h"

namespace test::platform {

// The launcher's facts of the platform as the tests know them.
extern const Platform::Facts facts;

// The file name ending of programs: ".exe" on Windows, none on Linux. The
// launcher needs it not: it names its configuration by dropping whatever
// extension its own name has (cfgFileNameDropsExtension).
extern const wchar_t* const executableSuffix;

// Some of the launcher's facts by the names that the tests have long used.

// The separator of class paths and library search lists: ':' or ';'.
inline const wchar_t& listSeparator = facts.pathListSeparator;

// Whether library search list entries that differ only in letter case name the
// same directory (Windows) or two (Linux).
extern const bool searchListIgnoresLetterCase;

// Whether appending to an empty library search list still writes the separator
// first (Windows), or gives the entry alone (Linux).
inline const bool& appendToEmptySearchListWritesTheSeparator = facts.emptySearchListKeepsSeparator;

// The Java launcher library of a runtime, relative to the runtime directory,
// in the order the launcher looks for it.
inline StringArray runtimeLibraryCandidates() {
    return StringArray(facts.launcherLibraryCandidates.begin(),
                       facts.launcherLibraryCandidates.end());
}

// The roots of a user's own configuration, in the order searched: the variable
// that names a directory, the subdirectory under it (may be empty) and whether
// a user's session always sets the variable (then its absence is reported).
using UserConfigRoot = Platform::UserConfigRoot;
inline const auto& userConfigRoots = facts.userConfigRoots;

// The facts that only the tests need.

// The root of the file system that absolutePath() puts paths under: "/" on
// Linux, "C:\" on Windows.
extern const wchar_t* const fileSystemRoot;

// The value of $BINDIR and $ROOTDIR for an image at that root: "/" on Linux,
// the drive "C:" on Windows (the parent path of "C:\Hello.exe").
extern const wchar_t* const fileSystemRootMacroValue;

// A path written with "/" as an absolute path of the platform: "/opt/a" stays
// as it is on Linux and becomes "C:\opt\a" on Windows.
WideString absolutePath(const WideString& slashPath);

// Whether environment variable names match without letter case (Windows).
extern const bool environmentNamesIgnoreLetterCase;

// Whether a Ctrl-Z byte ends the text of a file read in text mode (Windows), or
// is a character like any other (Linux).
extern const bool ctrlZEndsTheText;

// The errno that reading a directory as a file leaves: EACCES on Windows, where
// the open is refused, EISDIR on Linux, where the open succeeds and the read
// fails.
extern const int errnoOfReadingADirectory;

// The bytes of an environment name or value in the launch-data block, with its
// terminator: UTF-16 on Windows, UTF-8 on Linux.
std::string launchDataEnvironmentText(const WideString& text);

} // namespace test::platform
