// StandinJli.h - the platform services the stand-in Java launcher library uses to
// write its report.
#pragma once

#include <cstdio>
#include <string>

namespace standin {

// The variable's value as UTF-8; false when it is not set. Names are ASCII.
bool envVariable(const char* name, std::string& value);
// The current directory as UTF-8.
std::string currentDirectory();
unsigned long processId();
// Opens the file named by the UTF-8 path for writing, in binary mode.
std::FILE* openForWriting(const std::string& path);
// Writes the bytes to standard error unchanged, as the Java runtime writes there.
void writeStandardError(const std::string& bytes);
// Closes standard error, as a native library that closes what it should not.
void closeStandardError();

} // namespace standin
