// WinApp.h - the Windows GUI runner around app::launch: debug console and the
// failure message box (only Win32 specific code).
#pragma once

#include "app.h"

namespace app {

// Who shows the message box of a failure: this process, or the process that
// waits for it and shows what arrives on its standard error.
enum ErrorBox { ShowErrorBox, LeaveErrorBoxToParent };

// The kind of program that runs the launch, as its entry point knows it. A console
// program has the console it was started from (or one the system made for it) and
// reports there alone: it shows no message box, which would hang a script waiting
// for it, and opens no console window of its own for the debug log.
enum ProgramKind { GuiProgram, ConsoleProgram };

// Opens a console when debug logging is requested, then runs app::launch with
// the last error going to standard error and to a message box. Returns 0 or 1.
int wlaunch(const std::nothrow_t&, LaunchFunction launchFunction);
// The same; with LeaveErrorBoxToParent the last error goes to standard error only.
int wlaunch(const std::nothrow_t&, LaunchFunction launchFunction, ErrorBox errorBox);
// The same for a program of the given kind: a ConsoleProgram keeps its standard
// streams for the debug log and sends the last error to standard error only.
int wlaunch(const std::nothrow_t&, LaunchFunction launchFunction, ErrorBox errorBox,
            ProgramKind kind);

// The kind of program that wlaunch was last given; GuiProgram before that. The
// launch function asks it (the restart decides by it whether to catch the child's
// standard error for a box).
ProgramKind programKind();

// A failure message box: the text, an error icon and the executable's file name
// as its caption. Returns when the user has closed it; at once, without a box, in
// a ConsoleProgram.
void showErrorBox(const WideString& text);

} // namespace app
