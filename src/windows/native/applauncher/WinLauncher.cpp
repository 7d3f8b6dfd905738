// WinLauncher.cpp - the Windows launcher: entry point, launch sequence and the
// restart inside a job object (only Win32 specific code).
#include <memory>
#include <new>

#include "ErrorHandling.h"
#include "ErrorReporting.h"
#include "Executor.h"
#include "FileUtils.h"
#include "LaunchSteps.h"
#include "Log.h"
#include "SysInfo.h"
#include "WinApp.h"
#include "WinChildErrorCapture.h"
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

// What a failed child wrote to the pipe is the only trace of its failure that a
// launcher without a standard error can give: the Java runtime writes its reason
// there and ends the process itself.
// Whatever happens here, the launcher still exits with the child's code.
void showChildFailure(ChildErrorCapture& capture, int code) {
    try {
        const WideString text = ChildErrorCapture::lastLines(capture.finish());
        if (code != 0 && !text.empty()) {
            LOG_TRACE(L"The restarted launcher failed with exit code "
                      << static_cast<unsigned>(code) << L": " << text);
            app::showErrorBox(text);
        }
    }
    JP_CATCH_ALL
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
    // With a console or a redirected standard error the child writes there itself.
    const std::unique_ptr<ChildErrorCapture> capture =
        ChildErrorCapture::hasUsableStandardError() ? nullptr : ChildErrorCapture::create();
    if (capture) {
        executor.setStandardError(capture->childEnd());
    }
    executor.setProcessCreatedCallback([&capture](HANDLE) {
        if (capture) {
            capture->childStarted();
        }
        enableConsoleCtrlHandler();
    });
    const int code = RunExecutorWithMsgLoop::apply(executor);
    if (capture) {
        showChildFailure(*capture, code);
    }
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
    // A restarted launcher whose standard error the waiting one captures leaves
    // the failure box to it, so that the user gets one box, not two.
    const bool parentShowsErrors = ChildErrorCapture::standardErrorIsParentsPipe();
    return app::wlaunch(std::nothrow, launchApp,
                        parentShowsErrors ? app::LeaveErrorBoxToParent : app::ShowErrorBox);
}
