// WinStartFailureBox.h - the text of the box that tells a user that a start failed:
// a plain first line that names the application, what went wrong and what to do,
// then the launcher's own message or the Java runtime's own lines; and whether a
// restarted launcher's end calls for a box at all.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "StartFailure.h"
#include "WinCapturedText.h"
#include "tstrings.h"

namespace StartFailureBox {

// A box fits a small screen: at most this many characters a line of the Java
// runtime's output and this many lines in all.
constexpr size_t lineLimit = CapturedText::lineLimit;
constexpr size_t textLineLimit = 40;

// The application's name as a user knows it, from the launcher's path.
WideString applicationName(const WideString& launcherPath);

// The launcher's part of the box for `failure`, whose plain message is `message`:
// the plain first line, an empty line, then the message with the file's name
// filled into a system description's insert ("%1"). `jvmLines` are the Java
// runtime's lines that will follow, which the first line may speak of.
WideString launcherPart(const std::optional<StartFailure>& failure, const WideString& message,
                        const WideString& launcherPath,
                        const std::vector<WideString>& jvmLines = {});
WideString launcherPart(const std::exception_ptr& failure, const WideString& message,
                        const WideString& launcherPath);

// The Java runtime's lines of a captured output for the box: the launcher's own
// line at the end dropped, decoded and tidied (CapturedText), the first line
// that reads as a headline ("Exception in thread ...", "Error: ...") and the
// last lines, `budget` lines at most.
std::vector<WideString> jvmLines(const std::string& captured, const std::string& launcherLine,
                                 size_t budget);

// The whole box text: the launcher's part, then the Java runtime's lines, at most
// textLineLimit lines.
WideString compose(const WideString& launcherPart, const std::string& captured,
                   const std::string& launcherLine);

// What the start was to be, for the words of the runtime's refusals.
struct StartFacts {
    WideString cfgFile;
    // The main class as the launch names it; empty when the main jar names it.
    WideString mainClass;
    // Where the main class is looked for: the class path, or the main jar.
    WideString classPath;
    // The options for the JVM, as the launch hands them over.
    StringArray jvmOptions;
};

// The facts of a launch from its argument vector (element 0 included) and its
// configuration file.
StartFacts startFactsOf(const StringArray& jvmArguments, const WideString& cfgFile);

// What a restarted launcher hands the waiting one.
struct ChildReport {
    enum class State {
        // It is about to start the JVM in its process: if it ends now, the
        // Java runtime ended it.
        StartingJvm,
        // Its start failed, as the rest says.
        Failed,
    };
    State state = State::Failed;
    std::optional<StartFailure> failure;
    // The failure's plain message.
    WideString message;
    // The line it wrote to its standard error (UTF-8), which the captured
    // output then ends with.
    std::string standardErrorLine;
};

// How a restarted launcher ended, as the waiting one saw it.
struct ChildEnd {
    // Whether it had a report channel, and what it reported there.
    bool reportChannel = false;
    std::optional<ChildReport> report;
    // Its standard output and error, when they were captured.
    const std::string* captured = nullptr;
    int exitCode = 0;
    // Whether it showed a top-level window (a splash screen does not count).
    bool windowShown = false;
};

// The Java runtime's refusal of a start that its lines show, if they show one:
// its headlines ("Error: Could not create the Java Virtual Machine.", ...), which
// its native code writes in English always, or the class names of a main class that
// cannot be loaded, which are never translated.
std::optional<StartFailure> runtimeRefusalIn(const std::vector<WideString>& lines,
                                             const StartFacts& facts);

// True when the lines hold the head of the Java runtime's fatal-error report.
bool jvmCrashedIn(const std::vector<WideString>& lines);

// The box the waiting launcher shows once the restarted one has ended, or none:
// one when the child reported a failed start; when the JVM crashed (its
// fatal-error report in the output, a code other than 0); and when the Java
// runtime refused the start: the child ended with a code other than 0 inside
// the JVM start, showed no window, and its output holds the runtime's refusal.
// An application that ran and ended, whatever its code, gets none.
std::optional<WideString> boxAfterChild(const ChildEnd& end, const StartFacts& facts,
                                        const WideString& launcherPath);

} // namespace StartFailureBox
