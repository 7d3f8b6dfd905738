// WinLauncher.cpp - the Windows launcher: entry point, launch sequence and the
// restart inside a job object (only Win32 specific code).
#include <memory>
#include <new>

#include "Executor.h"
#include "FileUtils.h"
#include "LaunchSteps.h"
#include "Log.h"
#include "SysInfo.h"
#include "WinApp.h"
#include "WinExecutorWithMsgLoop.h"
#include "WinHeaders.h"
#include "WinScopedHandle.h"

namespace {

void enableConsoleCtrlHandler() {
    // The launcher ignores Ctrl+C from now on; the child decides what it does.
    if (!SetConsoleCtrlHandler(nullptr, TRUE)) {
        JP_THROW_SYS_ERROR(SetConsoleCtrlHandler, L"SetConsoleCtrlHandler(NULL, TRUE) failed");
    }
}

ScopedHandle createKillOnCloseJob() {
    ScopedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        JP_THROW_SYS_ERROR(CreateJobObjectW, L"CreateJobObject() failed");
    }
    // The child ends when the job's last handle closes, with the launcher; the
    // processes that the child starts leave the job and live on.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits))) {
        JP_THROW_SYS_ERROR(SetInformationJobObject, L"SetInformationJobObject() failed");
    }
    return job;
}

[[noreturn]] void restartLauncher(std::unique_ptr<Jvm> jvm) {
    jvm->applyEnvironment();
    jvm.reset();
    const ScopedHandle job = createKillOnCloseJob();
    Executor executor(SysInfo::executablePath());
    executor.setVisible(true).setJobObject(job.get()).setSuspended(true).setInheritHandles(true);
    for (const WideString& argument : SysInfo::getCommandArgs(SysInfo::DropProgramName)) {
        executor.arguments().push_back(argument);
    }
    executor.setProcessCreatedCallback([](HANDLE) { enableConsoleCtrlHandler(); });
    const int code = RunExecutorWithMsgLoop::apply(executor);
    // The job handle closes with the process; the child has ended by now.
    std::exit(code);
}

void startJvmInProcess(const Jvm& jvm) {
    const WideString libraryDir = FileUtils::parentPath(jvm.libraryPath());
    // The runtime's libraries find their dependencies in this directory.
    SetDllDirectoryW(libraryDir.c_str());
    LOG_TRACE(L"SetDllDirectory to: " << libraryDir);
    loadRuntimeAndLaunch(jvm);
}

void launchApp() {
    AllowSetForegroundWindow(ASFW_ANY);
    WideString packageName;
    AppLauncher launcher = launcherForImage(L"PATH", packageName);
    if (!packageName.empty()) {
        addCfgFileLookupDirForEnvVariable(packageName, launcher, L"LOCALAPPDATA");
        addCfgFileLookupDirForEnvVariable(packageName, launcher, L"APPDATA");
    }
    launchConfigured(launcher, restartLauncher, startJvmInProcess);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return app::wlaunch(std::nothrow, launchApp);
}
