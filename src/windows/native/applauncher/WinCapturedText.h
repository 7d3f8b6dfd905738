// WinCapturedText.h - what a restarted launcher wrote or reported, read back as
// lines fit for a box: decoded (UTF-8, else UTF-16 from a Windows tool, else the
// ANSI code page), tabs expanded, control units and undecodable text replaced,
// each line cut to a limit. Knows nothing of what a box says.
#pragma once

#include <string>
#include <vector>

#include "tstrings.h"

namespace CapturedText {

// At most this many characters a line.
constexpr size_t lineLimit = 200;

// The lines of the bytes, decoded and tidied; blank lines at both ends dropped.
std::vector<WideString> lines(const std::string& bytes);

// The bytes without `lastLine` and its line end at their end, when they end so.
std::string withoutLastLine(std::string bytes, const std::string& lastLine);

// At most `budget` lines of `all`: all of them when they fit, else the first
// line for which `isHeadline` holds (when it is not among the last ones), "…"
// and the last lines.
std::vector<WideString> fitted(const std::vector<WideString>& all, size_t budget,
                               bool (*isHeadline)(const WideString& line));

// A text that another process handed over (UTF-8 when it is valid, else the ANSI
// code page): the lines as above, `maxLines` at most (the last replaced by "…"
// when there were more), joined by "\n".
WideString boundedText(const std::string& bytes, size_t maxLines);

} // namespace CapturedText
