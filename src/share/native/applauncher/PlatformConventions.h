// PlatformConventions.h - the rules of the launch built on the platform's facts
// (Platform.h): the naming of the configuration, the launcher's directory, the
// library search list and the places of a Java runtime image's libraries, all
// portable; and the forms of texts that the runtime takes, which each platform
// implements in its own file.
#pragma once

#include <string>

#include "tstrings.h"

// The facts named below are those of Platform::Facts.
namespace PlatformConventions {

// The launcher configuration file name for a launcher executable: its file name
// with ".cfg" in place of its extension where the platform drops it
// (cfgFileNameDropsExtension: MyApp.exe and MyApp read MyApp.cfg, My.App.exe
// reads My.App.cfg on Windows), after the whole file name elsewhere (Linux
// programs have no extension: my.app reads my.app.cfg).
WideString cfgFileName(const WideString& launcherPath);

// The directory that holds the launcher, its image root. A launcher at the root
// of a file system lies in that root ("/" on Linux, "C:\" on Windows), never in
// the empty text (the current directory) or a bare drive ("C:", the current
// directory of that drive, where rootsAreDrives).
WideString launcherDirectory(const WideString& launcherPath);

// The value of a directory macro ($BINDIR, $ROOTDIR) for a directory found by
// launcherDirectory: the directory itself, except that a drive root is written
// as the drive ("C:\" as "C:"), the parent path of a file there, so that
// "$ROOTDIR\data" names "C:\data". Linux keeps "/".
WideString directoryMacroValue(const WideString& directory);

// True when one entry of the library search list (the value of
// librarySearchVariable) equals `entry`: split at the list separator, entries
// compared as file names (fileNameComparison: Windows ignores letter case, Linux
// compares exactly). No trimming, no normalisation of separators.
bool searchListContains(const WideString& list, const WideString& entry);

// The library search list with `entry` appended after a list separator; an empty
// list as emptySearchListKeepsSeparator says.
WideString appendToSearchList(const WideString& list, const WideString& entry);

// What became of the characters that the narrow encoding of the JVM arguments
// could not hold, and how the user keeps them: the end of the warning about such
// an argument.
WideString lostCharactersAdvice();

// The places of a Java runtime image's libraries and the forms its entry point
// takes.

// The server JVM library and the splash screen library of the runtime whose Java
// launcher library lies at `launcherLibraryPath`; a launch with a splash screen
// preloads both, in this order.
WideString serverJvmLibraryOf(const WideString& launcherLibraryPath);
WideString splashScreenLibraryOf(const WideString& launcherLibraryPath);

// The runtime directory of a Java launcher library that lies at one of the
// candidate places; for any other path, the parent of the library's directory.
WideString runtimeDirectoryOf(const WideString& launcherLibraryPath);

// The entry point of the Java launcher library. Parameters, in order: argument
// count and vector (null after the last), extra built-in Java arguments (count,
// list), built-in class-path entries (count, list), full version text, dot version
// text, program name, launcher name, Java-arguments flag, class-path wildcard flag,
// windowed launcher flag, ergonomics policy. Returns 0 on success.
using JliLaunchFunction = int (*)(int argCount, char** argVector, int javaArgCount,
                                  const char** javaArgs, int classPathCount, const char** classPath,
                                  const char* fullVersion, const char* dotVersion,
                                  const char* programName, const char* launcherName,
                                  unsigned char javaArgsFlag, unsigned char classPathWildcard,
                                  unsigned char windowed, int ergonomicsPolicy);

// The bytes of an environment variable name or value as the launch data carries
// them, ending unit included: UTF-16 with a zero unit on Windows; on Linux the
// bytes of the environment (UTF-8 in a UTF-8 locale, bytes that were no text
// kept as they were) with a zero byte.
std::string encodeEnvironmentText(const WideString& text);

// Sets a variable from two texts in that form; false when the system refuses.
// The texts may lie at any byte address.
bool setEnvironmentVariable(const char* name, const char* value);

// A text in that form as UTF-8 (on Linux: its bytes), for diagnostic lines.
std::string environmentTextAsUtf8(const char* text);

} // namespace PlatformConventions
