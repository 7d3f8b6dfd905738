// WinConsoleOutput.h - the launcher's UTF-8 text on a standard stream that may lead
// to a console (only Win32 specific code).
#pragma once

#include <cstdio>
#include <string_view>

namespace ConsoleOutput {

// Writes UTF-8 text to the C library stream and flushes it. A console shows bytes
// in its own code page, in which the UTF-8 of every letter beyond ASCII would
// become other letters: while the file leads to a console, the text goes there as
// UTF-16 characters instead. The file is asked at each write, as the runner may
// reopen it onto a console. False when the text could not be written.
bool writeUtf8(std::FILE* file, std::string_view bytes);

} // namespace ConsoleOutput
