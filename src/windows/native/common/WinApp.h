// WinApp.h - the Windows GUI runner around app::launch: debug console and the
// failure message box (only Win32 specific code).
#pragma once

#include "app.h"

namespace app {

// Who shows the message box of a failure: this process, or the process that
// waits for it and shows what arrives on its standard error.
enum ErrorBox { ShowErrorBox, LeaveErrorBoxToParent };

// Opens a console when debug logging is requested, then runs app::launch with
// the last error going to standard error and to a message box. Returns 0 or 1.
int wlaunch(const std::nothrow_t&, LaunchFunction launchFunction);
// The same; with LeaveErrorBoxToParent the last error goes to standard error only.
int wlaunch(const std::nothrow_t&, LaunchFunction launchFunction, ErrorBox errorBox);

// A failure message box: the text, an error icon and the executable's file name
// as its caption. Returns when the user has closed it.
void showErrorBox(const WideString& text);

} // namespace app
