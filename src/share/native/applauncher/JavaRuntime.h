// JavaRuntime.h - what the launcher expects of a Java runtime image: the library
// files it loads, the entry point it calls, and the form in which environment
// variables reach that call. Each platform states its facts in one file.
#pragma once

#include <string>

#include "tstrings.h"

namespace JavaRuntime {

// Where the Java launcher library may lie, relative to the runtime directory, in
// the order of the search.
const StringArray& launcherLibraryCandidates();

// The server JVM library and the splash screen library, relative to the runtime
// directory; both are loaded, never called, before a launch with a splash screen.
const WideString& serverJvmLibrary();
const WideString& splashScreenLibrary();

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

// How file names in runtime paths compare: without letter case on Windows,
// exactly on Linux.
tstrings::Comparison fileNameComparison();

} // namespace JavaRuntime
