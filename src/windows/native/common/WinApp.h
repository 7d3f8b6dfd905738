// WinApp.h - the Windows GUI runner around app::launch: debug console and the
// failure message box (only Win32 specific code).
#pragma once

#include "app.h"

namespace app {

// The failure box of a run: what it says and where it goes.
struct FailureBox {
    // The text, from the failure and its plain message (UTF-8).
    WideString (*text)(const std::exception_ptr& failure, const std::string& message);
    // Shows the text, or hands it to whoever shows it.
    void (*deliver)(const WideString& text, const std::string& message);
};

// The plain message, shown in this process.
const FailureBox& plainFailureBox();

// The kind of program that runs the launch, as its entry point knows it. A console
// program has the console it was started from (or one the system made for it) and
// reports there alone: it shows no message box, which would hang a script waiting
// for it, and opens no console window of its own for the debug log.
enum ProgramKind { GuiProgram, ConsoleProgram };

// Opens a console when debug logging is requested, then runs app::launch with
// the last error going to standard error and to a message box. Returns 0 or 1.
int wlaunch(const std::nothrow_t&, LaunchFunction launchFunction);
// The same with this failure box.
int wlaunch(const std::nothrow_t&, LaunchFunction launchFunction, const FailureBox& failureBox);
// The same for a program of the given kind: a ConsoleProgram keeps its standard
// streams for the debug log and sends the last error to standard error only.
int wlaunch(const std::nothrow_t&, LaunchFunction launchFunction, const FailureBox& failureBox,
            ProgramKind kind);

// The kind of program that wlaunch was last given; GuiProgram before that. The
// launch function asks it (the restart decides by it whether to catch the child's
// standard error and failure for a box).
ProgramKind programKind();

// A failure message box: the text, an error icon and the executable's file name
// as its caption. Returns when the user has closed it; at once, without a box, in
// a ConsoleProgram.
void showErrorBox(const WideString& text);

} // namespace app
