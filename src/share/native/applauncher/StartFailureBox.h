// StartFailureBox.h - the text of the box that tells a user that a start failed:
// a plain first line that names the application and what to do, the launcher's
// own message, and the Java runtime's last lines from its standard error; and
// whether a restarted launcher's end calls for a box at all.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "tstrings.h"

namespace StartFailureBox {

// A box fits a small screen: at most this many characters a line of the Java
// runtime's output and this many lines in all.
constexpr size_t lineLimit = 200;
constexpr size_t textLineLimit = 40;

// The application's name as a user knows it, from the launcher's path.
WideString applicationName(const WideString& launcherPath);

// The launcher's part of the box for `failure`, whose plain message is `message`:
// the plain first line, an empty line, then the message with the file's name
// filled into a system description's insert ("%1").
WideString launcherPart(const std::exception_ptr& failure, const WideString& message,
                        const WideString& launcherPath);

// What a restarted launcher hands the waiting one when its start failed.
struct ChildReport {
    // Its launcherPart().
    WideString launcherPart;
    // The line it wrote to its standard error (UTF-8), which the captured
    // standard error then ends with.
    std::string standardErrorLine;
};

// The Java runtime's lines of a captured standard error for the box: the
// launcher's own line at the end dropped, each line decoded (UTF-8, else UTF-16
// from a Windows tool, else the ANSI code page), tabs expanded, control units
// and text that does not decode replaced, each line at most lineLimit long; the
// first line that reads as a headline ("Exception in thread ...", "Error: ...")
// and the last lines, `budget` lines at most.
std::vector<WideString> jvmLines(const std::string& captured, const std::string& launcherLine,
                                 size_t budget);

// The whole box text: the launcher's part, then the Java runtime's lines, at most
// textLineLimit lines.
WideString compose(const WideString& launcherPart, const std::string& captured,
                   const std::string& launcherLine);

// True when the captured standard error shows that the Java runtime ended the
// process during its own start-up: its "Error occurred during initialization of
// VM" line, or the head of its fatal-error report.
bool jvmEndedItsStartUp(const std::string& captured);

// The box the waiting launcher shows once the restarted one has ended, or none:
// one when the child reported a failed start, or when it ended with a code other
// than 0 after the Java runtime ended it during its start-up (which only the
// captured standard error can tell, when there is one). An application that ran
// and ended, whatever its code and whatever it wrote, gets none.
std::optional<WideString> boxAfterChild(const std::optional<ChildReport>& report,
                                        const std::string* captured, int exitCode,
                                        const WideString& launcherPath);

} // namespace StartFailureBox
