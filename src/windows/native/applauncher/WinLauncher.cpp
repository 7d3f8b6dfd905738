// WinLauncher.cpp - the entry point of the GUI launchers, applauncher.exe and
// applauncher-utf8.exe (only Win32 specific code).
#include "WinHeaders.h"
#include "WinLauncherMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return launcherMain(app::GuiProgram);
}
