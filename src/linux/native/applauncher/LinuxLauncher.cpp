// LinuxLauncher.cpp - the Linux launcher's entry point (only Linux specific code).
#include <new>

#include "LaunchSequence.h"
#include "LinuxLaunchPlatform.h"
#include "LinuxSysInfo.h"
#include "SysInfo.h"
#include "app.h"

int main(int argc, char** argv) {
    SysInfo::recordCommandArgs(argc, argv);
    const auto launch = [] {
        if (!continueEarlierJvmStart()) {
            launchApp(SysInfo::executablePath(), SysInfo::getCommandArgs(SysInfo::DropProgramName));
        }
    };
    return app::launch(std::nothrow, launch, nullptr);
}
