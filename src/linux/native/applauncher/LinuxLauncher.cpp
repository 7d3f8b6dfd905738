// LinuxLauncher.cpp - the Linux launcher's entry point (only Linux specific code).
#include <new>

#include "LaunchSequence.h"
#include "LinuxJvmStartMark.h"
#include "LinuxSysInfo.h"
#include "SysInfo.h"
#include "app.h"

int main(int argc, char** argv) {
    SysInfo::recordCommandArgs(argc, argv);
    const auto launch = [] {
        if (!JvmStartMark::continueEarlierJvmStart()) {
            // A console program: its failures go to standard error alone.
            LaunchObserver observer;
            launchApp(SysInfo::executablePath(), SysInfo::getCommandArgs(SysInfo::DropProgramName),
                      observer);
        }
    };
    return app::launch(std::nothrow, launch, nullptr);
}
