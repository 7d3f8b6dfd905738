// WinMainShim.cpp - the narrow GUI entry point for toolchains whose start-up code calls WinMain
// even when asked for the wide one (Zig 0.11 ignores -municode); only Win32 specific code.
#include "WinHeaders.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                    int showCommand);

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    // wWinMain uses none of its arguments (the launcher reads its command line through
    // SysInfo); the whole wide command line stands in for the narrow one.
    return wWinMain(instance, nullptr, GetCommandLineW(), showCommand);
}
