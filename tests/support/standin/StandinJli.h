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

// Shows a top-level window of a class of its own, as a Java application with a
// user interface does, or as the Java runtime's splash screen; nothing on a
// platform without windows.
void showWindow(bool splash);

// What the platform adds to the report, as "key=value" lines: on Windows the
// id of the parent process (ppid), and the shutdown level and flags of the
// process (shutdownlevel, shutdownflags, in decimal), which no other process can
// read.
std::string platformReportLines();

// The application's own work at its end, which a test watches (see
// StandinShutdownWin.cpp; Linux has no console events or session end, and asks
// for none). Set up before the report is written, so that a test that has read
// the report may deliver its events at once.
void prepareShutdownWork();
// Runs the application until its shutdown work lets it end; returns at once when
// none was asked for.
void runUntilShutdownWorkEnds();

} // namespace standin
