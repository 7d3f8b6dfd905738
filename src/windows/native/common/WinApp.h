// WinApp.h - the Windows GUI runner around app::launch: debug console and the
// failure message box (only Win32 specific code).
#pragma once

#include "app.h"

namespace app {

// Opens a console when debug logging is requested, then runs app::launch with
// the last error going to standard error and to a message box. Returns 0 or 1.
int wlaunch(const std::nothrow_t&, LaunchFunction launchFunction);

} // namespace app
