// PlatformConventions.h - the rules of naming, of library search lists and of the
// narrow argument encoding that differ between the platforms; each platform
// implements them in its own file.
#pragma once

#include "tstrings.h"

namespace PlatformConventions {

// The launcher configuration file name for a launcher executable. Windows drops
// the extension of the file name (MyApp.exe and MyApp read MyApp.cfg, My.App.exe
// reads My.App.cfg); Linux programs have no extension, so the whole file name is
// kept (my.app reads my.app.cfg).
WideString cfgFileName(const WideString& launcherPath);

// The directory that holds the launcher, its image root. A launcher at the root
// of a file system lies in that root ("/" on Linux, "C:\" on Windows), never in
// the empty text (the current directory) or a bare drive ("C:", the current
// directory of that drive).
WideString launcherDirectory(const WideString& launcherPath);

// The value of a directory macro ($BINDIR, $ROOTDIR) for a directory found by
// launcherDirectory: the directory itself, except that Windows writes a drive
// root as the drive ("C:\" as "C:"), the parent path of a file there, so that
// "$ROOTDIR\data" names "C:\data". Linux keeps "/".
WideString directoryMacroValue(const WideString& directory);

// The environment variable that lists the directories searched for libraries:
// "PATH" on Windows, "LD_LIBRARY_PATH" on Linux.
const WideString& librarySearchVariable();

// True when one entry of the library search list equals `entry`: Windows ignores
// letter case and splits at ";", Linux compares exactly and splits at ":". No
// trimming, no normalisation of separators.
bool searchListContains(const WideString& list, const WideString& entry);

// The library search list with `entry` appended after a list separator. On Linux
// an empty list gives the entry alone: an empty entry would put the current
// directory into the library search.
WideString appendToSearchList(const WideString& list, const WideString& entry);

// What became of the characters that the narrow encoding of the JVM arguments
// could not hold, and how the user keeps them: the end of the warning about such
// an argument.
WideString lostCharactersAdvice();

} // namespace PlatformConventions
