// WinLauncherMain.cpp - the launch that every Windows launcher's entry point runs,
// with the one failure sink that its failures go to (only Win32 specific code).
#include "WinLauncherMain.h"

#include <new>

#include "LaunchSequence.h"
#include "SysInfo.h"
#include "WinFailureSink.h"
#include "WinHeaders.h"

int launcherMain(app::ProgramKind kind) {
    FailureSink sink(kind, FailureReport::takeVariable());
    const auto launch = [&sink] {
        AllowSetForegroundWindow(ASFW_ANY);
        launchApp(SysInfo::executablePath(), SysInfo::getCommandArgs(SysInfo::DropProgramName),
                  sink);
    };
    return app::wlaunch(std::nothrow, launch, sink, kind);
}
