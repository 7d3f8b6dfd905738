// WinLaunchPlatform.cpp - what the launch leaves to Windows: the restart inside a
// job object, with the box after a failed child, and the library directory of
// the runtime (only Win32 specific code).
#include "LaunchPlatform.h"

#include <memory>
#include <optional>

#include "ErrorHandling.h"
#include "ErrorReporting.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "LaunchSequence.h"
#include "Log.h"
#include "StartFailure.h"
#include "SysInfo.h"
#include "WinHeaders.h"
#include "WinRestartCapture.h"
#include "WinRestartConsoleEvents.h"
#include "WinRestartExecutor.h"
#include "WinRestartMessageLoop.h"
#include "WinRestartOptions.h"
#include "WinRestartPath.h"
#include "WinRestartReport.h"
#include "WinScopedHandle.h"
#include "WinStartFailureBox.h"

#include <tlhelp32.h>

namespace {

bool hasConsole() {
    DWORD processId = 0;
    return GetConsoleProcessList(&processId, 1) != 0;
}

ScopedHandle createKillOnCloseJob() {
    ScopedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        JP_THROW_SYS_CALL_FAILED(CreateJobObject);
    }
    // The child ends when the job's last handle closes, with the launcher; the
    // processes that the child starts leave the job and live on.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits))) {
        JP_THROW_SYS_CALL_FAILED(SetInformationJobObject);
    }
    return job;
}

RestartSituation currentSituation(const LaunchObserver& observer) {
    RestartSituation situation;
    situation.consoleProgram = observer.consoleProgram();
    situation.hasConsole = hasConsole();
    situation.standardErrorUsable = ChildErrorCapture::hasUsableStandardError();
    situation.standardOutputUsable = ChildErrorCapture::hasUsableStandardOutput();
    return situation;
}

// One box when the child's start failed, none when the application ran and
// ended (StartFailureBox::boxAfterChild decides). Whatever happens here, the
// launcher still exits with the child's code.
void showFailureOfChild(const WideString& launcherPath, const StartFailureBox::StartFacts& facts,
                        const FailureReport* report, ChildErrorCapture* capture, int code,
                        LaunchObserver& observer) {
    try {
        StartFailureBox::ChildEnd end;
        end.reportChannel = report != nullptr;
        end.report = report ? report->read() : std::nullopt;
        const std::string captured = capture ? capture->finish() : std::string();
        end.captured = capture ? &captured : nullptr;
        end.exitCode = code;
        end.windowShown = report && report->windowShown();
        const std::optional<WideString> box =
            StartFailureBox::boxAfterChild(end, facts, launcherPath);
        if (box) {
            LOG_TRACE(L"The restarted launcher's start failed, exit code "
                      << static_cast<unsigned>(code) << L": " << *box);
            observer.showFailure(*box);
        }
    }
    JP_CATCH_ALL
}

// A child started by the short form of a path too long for Windows that could
// not be started because of its path (file or path not found, a name invalid or
// too long; arm64 Wine says the name is invalid):
// the failure is the path's length, which the box names.
void explainStartByShortPath(const JpError<SysError>& error, const WideString& launcherPath,
                             const WideString& program) {
    if (program == launcherPath || launcherPath.size() <= RestartPath::longest ||
        findStartFailure(error)) {
        return;
    }
    for (const SysError::ErrorCode code : systemErrorCodes(error)) {
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
            code == ERROR_INVALID_NAME || code == ERROR_FILENAME_EXCED_RANGE) {
            StartFailure failure{StartFailure::Kind::InstallPathTooLong, launcherPath, {}};
            failure.length = launcherPath.size();
            failure.limit = RestartPath::longest;
            raiseAsStartFailure(error, failure);
        }
    }
}

// The child's start: visible, in the job, suspended until it is there, with
// this launcher's inheritable handles and its arguments; the capture pipe as its
// standard error (and output) where the options ask for it.
void prepareChildStart(Executor& executor, HANDLE job, const RestartOptions& options,
                       const StringArray& args, FailureReport* report, ChildErrorCapture* capture) {
    executor.setVisible(true).setJobObject(job).setSuspended(true).setInheritHandles(true);
    executor.setDetached(options.detached);
    executor.arguments() = args;
    if (capture) {
        executor.setStandardError(capture->childEnd());
        if (options.captureStandardOutput) {
            executor.setStandardOutput(capture->childEnd());
        }
    }
    executor.setProcessCreatedCallback([capture, report](HANDLE child) {
        if (capture) {
            capture->childStarted();
        }
        if (report) {
            report->childStarted();
        }
        // Before the child runs: the launcher must not end before it.
        ConsoleEvents::outliveChild(child);
    });
}

// Starts the child and waits for its exit code; a child that could not be
// started by the short form of a long path is raised as that path's failure.
int waitForChild(Executor& executor, const WideString& launcherPath, const WideString& program) {
    try {
        return RunExecutorWithMsgLoop::apply(executor);
    } catch (const JpError<SysError>& error) {
        explainStartByShortPath(error, launcherPath, program);
        throw;
    }
}

// The id of the process that created this one, from a snapshot of the
// processes; 0 when it is not found there.
DWORD parentProcessId() {
    const ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return 0;
    }
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL found = Process32FirstW(snapshot.get(), &entry); found;
         found = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == self) {
            return entry.th32ParentProcessID;
        }
    }
    return 0;
}

} // namespace

WideString LaunchPlatform::restartProgramOf(const WideString& launcherPath) {
    return RestartPath::choose(launcherPath, launcherPath.size() > RestartPath::longest
                                                 ? RestartPath::shortFormOf(launcherPath)
                                                 : WideString());
}

[[noreturn]] void LaunchPlatform::restartLauncher(LaunchPlan&& plan, LaunchObserver& observer) {
    // The box after a failed child speaks of the start as the plan describes it.
    const StartFailureBox::StartFacts facts =
        StartFailureBox::startFactsOf(plan.jvm->arguments(), plan.cfg->filePath());
    plan.jvm.reset();
    const WideString& launcherPath = plan.launcherPath;
    const WideString& program = plan.restartProgram;
    const RestartOptions options = restartOptionsOf(currentSituation(observer));
    const ScopedHandle job = createKillOnCloseJob();
    const std::unique_ptr<FailureReport> report =
        options.reportChannel ? FailureReport::create() : nullptr;
    const std::unique_ptr<ChildErrorCapture> capture =
        options.captureStandardError ? ChildErrorCapture::create() : nullptr;
    Executor executor(program);
    prepareChildStart(executor, job.get(), options, plan.args, report.get(), capture.get());
    const int code = waitForChild(executor, launcherPath, program);
    showFailureOfChild(launcherPath, facts, report.get(), capture.get(), code, observer);
    // The job handle closes with the process; the child has ended by now.
    std::exit(code);
}

// The restarted launcher is a child of the one that restarted it.
unsigned long long LaunchPlatform::restartingProcessId() {
    return GetCurrentProcessId();
}

unsigned long long LaunchPlatform::processIdOfRestarter() {
    return parentProcessId();
}

void LaunchPlatform::prepareInProcessStart(const Jvm& jvm) {
    const WideString libraryDir = FileUtils::parentPath(jvm.libraryPath());
    // The runtime's libraries find their dependencies in this directory.
    SetDllDirectoryW(libraryDir.c_str());
    LOG_TRACE(L"SetDllDirectory to: " << libraryDir);
}
