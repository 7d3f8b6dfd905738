// WinApp.h - the Windows GUI runner around app::launch: debug console and the
// failure message box (only Win32 specific code).
#pragma once

#include "app.h"

namespace app {

// The kind of program that runs the launch, as its entry point knows it. A console
// program has the console it was started from (or one the system made for it) and
// reports there alone: it shows no message box, which would hang a script waiting
// for it, and opens no console window of its own for the debug log.
enum ProgramKind { GuiProgram, ConsoleProgram };

// Where the failure of a run goes, and in what words.
class FailureBox {
public:
    virtual ~FailureBox() = default;
    // The text, from the failure and its plain message (UTF-8).
    virtual WideString text(const std::exception_ptr& failure, const std::string& message) = 0;
    // Shows the text of a GUI program's failure, or hands the failure to whoever
    // shows it.
    virtual void deliver(const WideString& text, const std::exception_ptr& failure,
                         const std::string& message) = 0;
};

// The plain message, shown in this process.
FailureBox& plainFailureBox();

// Opens a console when debug logging is requested, then runs app::launch with
// the last error going to standard error and to a message box. Returns 0 or 1.
int wlaunch(const std::nothrow_t&, const LaunchFunction& launchFunction);
// The same with this failure box.
int wlaunch(const std::nothrow_t&, const LaunchFunction& launchFunction, FailureBox& failureBox);
// The same for a program of the given kind: a ConsoleProgram keeps its standard
// streams for the debug log and writes the failure box's text to standard error,
// with no box.
int wlaunch(const std::nothrow_t&, const LaunchFunction& launchFunction, FailureBox& failureBox,
            ProgramKind kind);

// A failure message box: the text, an error icon and the executable's file name
// as its caption. Returns when the user has closed it.
void showErrorBox(const WideString& text);

} // namespace app
