// WinConsoleOutput.h - the launcher's UTF-8 text on a standard stream that may lead
// to a console (only Win32 specific code).
#pragma once

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>

namespace ConsoleOutput {

// How many bytes at the end of the text begin a UTF-8 sequence whose end has not
// come yet (0 to 3); malformed bytes count as complete.
size_t incompleteUtf8Tail(const std::string& bytes);

// A stream that hands UTF-8 text to the C library stream at once. A console shows
// bytes in its own code page, in which the UTF-8 of every letter beyond ASCII would
// become other letters: while the file leads to a console, the text goes there as
// UTF-16 characters instead (a sequence split over two writes waits for its end).
// The file is asked at each write, as the runner may reopen it onto a console.
// Made on each call and never destroyed, so that records written while the
// process exits still reach the stream.
std::ostream& utf8StreamOver(std::FILE* file);

} // namespace ConsoleOutput
