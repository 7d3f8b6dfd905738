// LinuxLaunchPlatform.cpp - what the launch leaves to Linux: the restart by
// replacing the process image, and before a JVM start in this process the mark
// of a start that the Java runtime runs again (LinuxJvmStartMark.h) (only Linux
// specific code).
#include "LaunchPlatform.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "ErrorHandling.h"
#include "LaunchSequence.h"
#include "LinuxJvmStartMark.h"
#include "LinuxSysInfo.h"
#include "Log.h"

// The restarted launcher is the same process: the launcher's own executable
// replaces the process image, so its exit code is the launcher's. The arguments
// go on as this process received them, byte for byte; the plan's arguments are
// the same decoded.
WideString LaunchPlatform::restartProgramOf(const WideString& launcherPath) {
    return launcherPath;
}

// A failure of the restarted launcher is its own to report: it is this process.
[[noreturn]] void LaunchPlatform::restartLauncher(LaunchPlan&& plan, LaunchObserver&) {
    const WideString& launcherPath = plan.restartProgram;
    plan.jvm.reset();
    const std::string path = tstrings::encodeAnsi(launcherPath);
    std::vector<std::string> args = SysInfo::commandArgBytes();
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    LOG_TRACE(L"execv(" << launcherPath << L")");
    execv(path.c_str(), argv.data());
    JP_THROW_SYS_CALL_FAILED_ARGS(execv, launcherPath);
}

// execv keeps the process, and its id, for the restarted launcher.
unsigned long long LaunchPlatform::restartingProcessId() {
    return static_cast<unsigned long long>(getpid());
}

unsigned long long LaunchPlatform::processIdOfRestarter() {
    return static_cast<unsigned long long>(getpid());
}

void LaunchPlatform::prepareInProcessStart(const Jvm& jvm) {
    JvmStartMark::markStart(jvm);
}
