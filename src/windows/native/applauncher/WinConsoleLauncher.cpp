// WinConsoleLauncher.cpp - the entry point of the console launchers,
// applauncher-console.exe and applauncher-console-utf8.exe (only Win32 specific code).
#include "WinLauncherMain.h"

// The launcher reads its command line through SysInfo, as the GUI one does.
int wmain(int, wchar_t**) {
    return launcherMain(app::ConsoleProgram);
}
