// WinLauncherMain.cpp - the launch that every Windows launcher's entry point runs (only
// Win32 specific code).
#include "WinLauncherMain.h"

#include <new>

#include "LaunchSequence.h"
#include "SysInfo.h"
#include "WinChildErrorCapture.h"
#include "WinHeaders.h"

int launcherMain(app::ProgramKind kind) {
    // A restarted launcher whose standard error the waiting one captures leaves
    // the failure box to it, so that the user gets one box, not two.
    const bool parentShowsErrors = ChildErrorCapture::standardErrorIsParentsPipe();
    const auto launch = [] {
        AllowSetForegroundWindow(ASFW_ANY);
        launchApp(SysInfo::executablePath(), SysInfo::getCommandArgs(SysInfo::DropProgramName));
    };
    return app::wlaunch(std::nothrow, launch,
                        parentShowsErrors ? app::LeaveErrorBoxToParent : app::ShowErrorBox, kind);
}
