// WinLaunchPlatform.cpp - what the launch leaves to Windows: the restart inside a
// job object, the per-user configuration directories and the library directory
// of the runtime (only Win32 specific code).
#include "LaunchPlatform.h"

#include <memory>

#include "ErrorHandling.h"
#include "ErrorReporting.h"
#include "Executor.h"
#include "FileUtils.h"
#include "Log.h"
#include "WinApp.h"
#include "WinChildErrorCapture.h"
#include "WinConsoleEvents.h"
#include "WinExecutorWithMsgLoop.h"
#include "WinHeaders.h"
#include "WinScopedHandle.h"

namespace {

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

} // namespace

const std::vector<LaunchPlatform::UserConfigRoot>& LaunchPlatform::userConfigRoots() {
    static const std::vector<UserConfigRoot> roots{{L"LOCALAPPDATA", L"", true},
                                                   {L"APPDATA", L"", true}};
    return roots;
}

[[noreturn]] void LaunchPlatform::restartLauncher(const WideString& launcherPath,
                                                  const StringArray& args) {
    const ScopedHandle job = createKillOnCloseJob();
    Executor executor(launcherPath);
    executor.setVisible(true).setJobObject(job.get()).setSuspended(true).setInheritHandles(true);
    executor.arguments() = args;
    // With a console or a redirected standard error the child writes there itself.
    const std::unique_ptr<ChildErrorCapture> capture =
        ChildErrorCapture::hasUsableStandardError() ? nullptr : ChildErrorCapture::create();
    if (capture) {
        executor.setStandardError(capture->childEnd());
    }
    executor.setProcessCreatedCallback([&capture](HANDLE child) {
        if (capture) {
            capture->childStarted();
        }
        // Before the child runs: the launcher must not end before it.
        ConsoleEvents::outliveChild(child);
    });
    const int code = RunExecutorWithMsgLoop::apply(executor);
    if (capture) {
        showChildFailure(*capture, code);
    }
    // The job handle closes with the process; the child has ended by now.
    std::exit(code);
}

void LaunchPlatform::prepareInProcessStart(const WideString& libraryPath) {
    const WideString libraryDir = FileUtils::parentPath(libraryPath);
    // The runtime's libraries find their dependencies in this directory.
    SetDllDirectoryW(libraryDir.c_str());
    LOG_TRACE(L"SetDllDirectory to: " << libraryDir);
}
