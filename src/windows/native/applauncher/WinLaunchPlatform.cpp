// WinLaunchPlatform.cpp - what the launch leaves to Windows: the restart inside a
// job object, the per-user configuration directories and the library directory
// of the runtime (only Win32 specific code).
#include "LaunchPlatform.h"

#include <memory>
#include <optional>

#include "ErrorHandling.h"
#include "ErrorReporting.h"
#include "Executor.h"
#include "FileUtils.h"
#include "Log.h"
#include "StartFailureBox.h"
#include "SysInfo.h"
#include "WinApp.h"
#include "WinChildErrorCapture.h"
#include "WinExecutorWithMsgLoop.h"
#include "WinFailureReport.h"
#include "WinHeaders.h"
#include "WinRestartPath.h"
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

// One box when the child's start failed, none when the application ran and
// ended: the child's report says so, or, when the Java runtime ended the process
// during its start-up, its words on the captured standard error. Whatever
// happens here, the launcher still exits with the child's code.
void showFailureOfChild(const WideString& launcherPath, const FailureReport* report,
                        ChildErrorCapture* capture, int code) {
    try {
        const std::optional<StartFailureBox::ChildReport> reported =
            report ? report->read() : std::nullopt;
        const std::string captured = capture ? capture->finish() : std::string();
        const std::optional<WideString> box = StartFailureBox::boxAfterChild(
            reported, capture ? &captured : nullptr, code, launcherPath);
        if (box) {
            LOG_TRACE(L"The restarted launcher's start failed, exit code "
                      << static_cast<unsigned>(code) << L": " << *box);
            app::showErrorBox(*box);
        }
    }
    JP_CATCH_ALL
}

} // namespace

const std::vector<LaunchPlatform::UserConfigRoot>& LaunchPlatform::userConfigRoots() {
    static const std::vector<UserConfigRoot> roots{{L"LOCALAPPDATA", L"", true},
                                                   {L"APPDATA", L"", true}};
    return roots;
}

[[noreturn]] void LaunchPlatform::restartLauncher(const WideString& launcherPath,
                                                  const StringArray& args) {
    const WideString program =
        RestartPath::choose(launcherPath, launcherPath.size() > RestartPath::longest
                                              ? RestartPath::shortFormOf(launcherPath)
                                              : WideString());
    if (program != launcherPath) {
        // The restarted instance knows itself by the path it was started by: the
        // restart mark must name that one.
        SysInfo::setEnvVariable(L"TARVIK_LAUNCHER_RESTARTED", program);
    }
    const ScopedHandle job = createKillOnCloseJob();
    Executor executor(program);
    executor.setVisible(true).setJobObject(job.get()).setSuspended(true).setInheritHandles(true);
    executor.arguments() = args;
    // The child reports a failed start; this launcher shows the box.
    const std::unique_ptr<FailureReport> report = FailureReport::create();
    // With a console or a redirected standard error the child writes there itself.
    const std::unique_ptr<ChildErrorCapture> capture =
        ChildErrorCapture::hasUsableStandardError() ? nullptr : ChildErrorCapture::create();
    if (capture) {
        executor.setStandardError(capture->childEnd());
    }
    executor.setProcessCreatedCallback([&capture, &report](HANDLE) {
        if (capture) {
            capture->childStarted();
        }
        if (report) {
            report->childStarted();
        }
        enableConsoleCtrlHandler();
    });
    const int code = RunExecutorWithMsgLoop::apply(executor);
    showFailureOfChild(launcherPath, report.get(), capture.get(), code);
    // The job handle closes with the process; the child has ended by now.
    std::exit(code);
}

void LaunchPlatform::prepareInProcessStart(const WideString& libraryPath) {
    const WideString libraryDir = FileUtils::parentPath(libraryPath);
    // The runtime's libraries find their dependencies in this directory.
    SetDllDirectoryW(libraryDir.c_str());
    LOG_TRACE(L"SetDllDirectory to: " << libraryDir);
}
