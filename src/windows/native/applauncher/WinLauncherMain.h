// WinLauncherMain.h - what every Windows launcher's entry point runs, GUI or console
// program (only Win32 specific code).
#pragma once

#include "WinApp.h"

// Launches the application from this executable's path and command line and returns the
// exit code; the entry point tells which kind of program it is.
int launcherMain(app::ProgramKind kind);
