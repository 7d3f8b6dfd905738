// WinLauncher.cpp - the Windows launcher's entry point (only Win32 specific code).
#include <new>

#include "LaunchSequence.h"
#include "SysInfo.h"
#include "WinApp.h"
#include "WinChildErrorCapture.h"
#include "WinHeaders.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // A restarted launcher whose standard error the waiting one captures leaves
    // the failure box to it, so that the user gets one box, not two.
    const bool parentShowsErrors = ChildErrorCapture::standardErrorIsParentsPipe();
    const auto launch = [] {
        AllowSetForegroundWindow(ASFW_ANY);
        launchApp(SysInfo::executablePath(), SysInfo::getCommandArgs(SysInfo::DropProgramName));
    };
    return app::wlaunch(std::nothrow, launch,
                        parentShowsErrors ? app::LeaveErrorBoxToParent : app::ShowErrorBox);
}
