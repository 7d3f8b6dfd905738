// PlatformFacts.h - what the shared tests need to know about the platform they
// run on, written down by hand for each platform (tests/linux/support and
// tests/windows/support), so that one test states the rule of both builds and
// each build checks its own side of it.
#pragma once

#include <string>
#include <vector>

#include "tstrings.h"

namespace test::platform {

// The file name ending of programs: ".exe" on Windows, none on Linux.
extern const wchar_t* const executableSuffix;

// The root of the file system that absolutePath() puts paths under: "/" on
// Linux, "C:\" on Windows.
extern const wchar_t* const fileSystemRoot;

// The value of $BINDIR and $ROOTDIR for an image at that root: "/" on Linux,
// the drive "C:" on Windows (the parent path of "C:\Hello.exe").
extern const wchar_t* const fileSystemRootMacroValue;

// A path written with "/" as an absolute path of the platform: "/opt/a" stays
// as it is on Linux and becomes "C:\opt\a" on Windows.
WideString absolutePath(const WideString& slashPath);

// The separator of class paths and library search lists: ':' or ';'.
extern const wchar_t listSeparator;

// Whether library search list entries that differ only in letter case name the
// same directory (Windows) or two (Linux).
extern const bool searchListIgnoresLetterCase;

// Whether appending to an empty library search list still writes the separator
// first (Windows), or gives the entry alone (Linux).
extern const bool appendToEmptySearchListWritesTheSeparator;

// Whether environment variable names match without letter case (Windows).
extern const bool environmentNamesIgnoreLetterCase;

// Whether a Ctrl-Z byte ends the text of a file read in text mode (Windows), or
// is a character like any other (Linux).
extern const bool ctrlZEndsTheText;

// The errno that reading a directory as a file leaves: EACCES on Windows, where
// the open is refused, EISDIR on Linux, where the open succeeds and the read
// fails.
extern const int errnoOfReadingADirectory;

// The Java launcher library of a runtime, relative to the runtime directory,
// in the order the launcher looks for it.
StringArray runtimeLibraryCandidates();

// The bytes of an environment name or value in the launch-data block, with its
// terminator: UTF-16 on Windows, UTF-8 on Linux.
std::string launchDataEnvironmentText(const WideString& text);

// The roots of a user's own configuration, in the order searched, as the
// launcher's table has them: the variable that names a directory, the
// subdirectory under it (may be empty) and whether a user's session always sets
// the variable (then its absence is reported).
struct UserConfigRoot {
    const wchar_t* variable;
    const wchar_t* subdirectory;
    bool alwaysSet;
};
extern const std::vector<UserConfigRoot> userConfigRoots;

} // namespace test::platform
