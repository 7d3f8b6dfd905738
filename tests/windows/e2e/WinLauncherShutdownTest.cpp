// WinLauncherShutdownTest.cpp - the application's own work at its end, when the
// user ends it through the console (Ctrl+C, Ctrl+Break, closing the console
// window), logs off or shuts down, or the session ends: it finishes on the
// restart path as it does without a restart, and its exit code passes through
// (only Win32 specific code). The events come as Windows sends them, not as
// Wine does (WinSessionEvents.h). Cases of suite WinLauncherConsoleEvents need
// no display; those of WinLauncherEndSessionGui need top-level windows, and run
// alone, since the end of a session reaches every window of the desktop.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "WinLauncherImage.h"
#include "WinLauncherProcess.h"
#include "WinSessionEvents.h"

namespace {

using e2e::StandinReport;
using e2e::StartedProcess;

const char* const restartConfig = "[Application]\n"
                                  "app.classpath=$APPDIR\\hello.jar\n"
                                  "app.mainclass=hello.Main\n";
const char* const directConfig = "[Application]\n"
                                 "app.classpath=$APPDIR\\hello.jar\n"
                                 "app.mainclass=hello.Main\n"
                                 "win.norestart=true\n";

enum class Start { Restart, Direct };

// The lines that the stand-in's shutdown work writes when it is not cut off.
std::string allSteps(const std::string& first) {
    std::string text = first + "\n";
    for (int step = 1; step <= 10; ++step) {
        text += "step " + std::to_string(step) + "\n";
    }
    return text + "done\n";
}

class WinLauncherShutdownBase : public ::testing::Test {
protected:
    WinLauncherShutdownBase() {
        e2e::makeDirectories(workDir);
        e2e::makeDirectories(outputDir);
        environment.set(L"STANDIN_REPORT_FILE", reportPath)
            .set(L"STANDIN_EXIT_PROCESS", L"1")
            .set(L"PATH", L"C:\\windows\\system32;C:\\windows");
    }

    // Starts the launcher and waits until the application runs; the report of
    // the stand-in is written once its shutdown work is set up.
    void startApplication(Start how, DWORD exitCode) {
        image.writeConfig(how == Start::Restart ? restartConfig : directConfig);
        environment.set(L"STANDIN_EXIT_CODE", std::to_wstring(exitCode));
        launcher = std::make_unique<StartedProcess>(
            image.launcherPath(), std::vector<std::wstring>{}, environment, workDir, outputDir);
        ASSERT_TRUE(StandinReport::waitFor(reportPath, e2e::waitLimitMs, report))
            << "the Java side never ran: " << launcher->standardError();
        ASSERT_EQ(report.processId() != launcher->id(), how == Start::Restart);
        applicationId = report.processId();
        application = std::make_unique<e2e::OpenedProcess>(applicationId);
        ASSERT_TRUE(application->opened());
    }

    // The launcher ended with the application's exit code.
    void expectExitCodePassedThrough(DWORD exitCode) {
        ASSERT_TRUE(launcher->waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
        ASSERT_TRUE(application->waitForExit());
        EXPECT_EQ(application->exitCode(), exitCode);
        EXPECT_EQ(launcher->exitCode(), exitCode) << launcher->standardError();
    }

    e2e::TempDirectory temp;
    e2e::LauncherImage image{temp / L"Hello App"};
    const std::wstring workDir = temp / L"work";
    const std::wstring outputDir = temp / L"output";
    const std::wstring reportPath = temp / L"report.txt";
    const std::wstring stepsPath = temp / L"steps.txt";
    const std::wstring finishPath = temp / L"finish";
    e2e::Environment environment = e2e::Environment::cleanCopy();
    std::unique_ptr<StartedProcess> launcher;
    std::unique_ptr<e2e::OpenedProcess> application;
    DWORD applicationId = 0;
    StandinReport report;
};

// A console of the test's own, which the launcher attaches to as a launcher
// started from a console window with TARVIK_DEBUG=true does, and its child
// after it. (Wine attaches both by itself.)
class WinLauncherConsoleEvents : public WinLauncherShutdownBase {
protected:
    WinLauncherConsoleEvents() {
        FreeConsole();
        AllocConsole();
        environment.set(L"TARVIK_DEBUG", L"true").set(L"STANDIN_CONSOLE_STEPS_FILE", stepsPath);
    }

    // Every process of the console gets the event: the launcher and, on the
    // restart path, its child.
    void deliver(DWORD event, Start how) {
        std::vector<DWORD> processes = e2e::otherConsoleProcesses();
        std::vector<DWORD> expected{launcher->id()};
        if (how == Start::Restart) {
            expected.push_back(applicationId);
        }
        std::sort(processes.begin(), processes.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(processes, expected) << "not the processes of the console";
        const std::string failure = e2e::deliverConsoleEvent(event, processes);
        ASSERT_TRUE(failure.empty()) << failure;
    }

    // An event after which the application ends by itself once its work is done.
    void expectWorkFinishes(DWORD event, Start how, DWORD exitCode) {
        ASSERT_NO_FATAL_FAILURE(startApplication(how, exitCode));
        ASSERT_NO_FATAL_FAILURE(deliver(event, how));
        expectExitCodePassedThrough(exitCode);
        EXPECT_EQ(e2e::readFile(stepsPath), allSteps("event " + std::to_string(event)));
    }

    // An event after which the application goes on: so does the launcher, until
    // the application ends later on its own.
    void expectBothGoOn(DWORD event, Start how, DWORD exitCode) {
        environment.set(L"STANDIN_FINISH_FILE", finishPath);
        ASSERT_NO_FATAL_FAILURE(startApplication(how, exitCode));
        ASSERT_NO_FATAL_FAILURE(deliver(event, how));
        // Every handler has returned by now.
        EXPECT_EQ(e2e::readFile(stepsPath), allSteps("event " + std::to_string(event)));
        EXPECT_TRUE(launcher->running()) << "the launcher ended on the event";
        EXPECT_TRUE(application->running()) << "the application ended on the event";
        e2e::writeFile(finishPath, "");
        expectExitCodePassedThrough(exitCode);
    }
};

// The JVM ends after its shutdown hooks on Ctrl+C (exit code 130).
TEST_F(WinLauncherConsoleEvents, CtrlCOnTheRestartPathLetsTheApplicationFinish) {
    expectWorkFinishes(CTRL_C_EVENT, Start::Restart, 130);
}

TEST_F(WinLauncherConsoleEvents, CtrlCWithoutRestartLetsTheApplicationFinish) {
    expectWorkFinishes(CTRL_C_EVENT, Start::Direct, 130);
}

// An application that handles Ctrl+C and goes on: the waiting launcher must
// not end under it.
TEST_F(WinLauncherConsoleEvents, CtrlCNeverEndsTheWaitingLauncher) {
    environment.set(L"STANDIN_GOES_ON_AFTER", L"0");
    expectBothGoOn(CTRL_C_EVENT, Start::Restart, 12);
}

// The JVM prints its thread dump on Ctrl+Break and goes on.
TEST_F(WinLauncherConsoleEvents, CtrlBreakOnTheRestartPathLeavesBothRunning) {
    expectBothGoOn(CTRL_BREAK_EVENT, Start::Restart, 13);
}

TEST_F(WinLauncherConsoleEvents, CtrlBreakWithoutRestartLeavesTheApplicationRunning) {
    expectBothGoOn(CTRL_BREAK_EVENT, Start::Direct, 13);
}

TEST_F(WinLauncherConsoleEvents, ConsoleCloseOnTheRestartPathLetsTheApplicationFinish) {
    expectWorkFinishes(CTRL_CLOSE_EVENT, Start::Restart, 143);
}

TEST_F(WinLauncherConsoleEvents, ConsoleCloseWithoutRestartLetsTheApplicationFinish) {
    expectWorkFinishes(CTRL_CLOSE_EVENT, Start::Direct, 143);
}

TEST_F(WinLauncherConsoleEvents, LogoffOnTheRestartPathLetsTheApplicationFinish) {
    expectWorkFinishes(CTRL_LOGOFF_EVENT, Start::Restart, 144);
}

TEST_F(WinLauncherConsoleEvents, LogoffWithoutRestartLetsTheApplicationFinish) {
    expectWorkFinishes(CTRL_LOGOFF_EVENT, Start::Direct, 144);
}

TEST_F(WinLauncherConsoleEvents, ShutdownOnTheRestartPathLetsTheApplicationFinish) {
    expectWorkFinishes(CTRL_SHUTDOWN_EVENT, Start::Restart, 145);
}

TEST_F(WinLauncherConsoleEvents, ShutdownWithoutRestartLetsTheApplicationFinish) {
    expectWorkFinishes(CTRL_SHUTDOWN_EVENT, Start::Direct, 145);
}

// The job still ties the application to the launcher once the console handler
// is in place.
TEST_F(WinLauncherConsoleEvents, KillingTheWaitingLauncherStillEndsTheApplication) {
    ASSERT_NO_FATAL_FAILURE(startApplication(Start::Restart, 14));
    TerminateProcess(launcher->handle(), 9);
    ASSERT_TRUE(launcher->waitForExit(e2e::waitLimitMs));
    EXPECT_TRUE(application->waitForExit()) << "the application outlived the launcher";
    EXPECT_EQ(e2e::readFile(stepsPath), "") << "the application got an event";
}

// The shutdown level that the waiting launcher asked for, from its debug log;
// 0 when it asked for none.
DWORD askedShutdownLevel(const std::string& log, std::string& flags) {
    const std::string call = "SetProcessShutdownParameters(0x";
    const size_t at = log.find(call);
    if (at == std::string::npos) {
        return 0;
    }
    const size_t end = log.find(')', at);
    const std::string arguments = log.substr(at + call.size(), end - at - call.size());
    const size_t comma = arguments.find(", ");
    flags = comma == std::string::npos ? std::string() : arguments.substr(comma + 2);
    return std::stoul(arguments.substr(0, comma), nullptr, 16);
}

constexpr DWORD defaultShutdownLevel = 0x280;

// The application's top-level window saves on WM_ENDSESSION, then ends the
// process with its exit code. With TARVIK_DEBUG=true the launcher writes the
// shutdown level it asks for into its log (Wine attaches it to the test's
// console, so the lines go to its standard error).
class WinLauncherEndSessionGui : public WinLauncherShutdownBase {
protected:
    WinLauncherEndSessionGui() {
        environment.set(L"STANDIN_WINDOW_STEPS_FILE", stepsPath).set(L"TARVIK_DEBUG", L"true");
    }

    DWORD applicationShutdownLevel() const { return std::stoul(report.value("shutdownlevel")); }

    // The levels as the session manager knows them: the application's from the
    // stand-in, which asks its own process, the waiting launcher's from what it
    // asked for.
    void endTheSession(Start how) {
        std::vector<e2e::SessionMember> members{{applicationId, applicationShutdownLevel()}};
        if (how == Start::Restart) {
            std::string flags;
            const DWORD asked = askedShutdownLevel(launcher->standardError(), flags);
            members.push_back({launcher->id(), asked != 0 ? asked : defaultShutdownLevel});
        }
        const std::string failure = e2e::endSession(members);
        ASSERT_TRUE(failure.empty()) << failure;
    }
};

TEST_F(WinLauncherEndSessionGui, WaitingLauncherAsksToBeEndedAfterTheApplication) {
    ASSERT_NO_FATAL_FAILURE(startApplication(Start::Restart, 0));
    EXPECT_EQ(applicationShutdownLevel(), defaultShutdownLevel);
    EXPECT_EQ(report.value("shutdownflags"), "0");
    std::string flags;
    const DWORD launcherLevel = askedShutdownLevel(launcher->standardError(), flags);
    EXPECT_LT(launcherLevel, defaultShutdownLevel) << launcher->standardError();
    EXPECT_GE(launcherLevel, 0x100u) << "below the levels Windows leaves to applications";
    EXPECT_EQ(flags, "SHUTDOWN_NORETRY");
}

TEST_F(WinLauncherEndSessionGui, EndSessionOnTheRestartPathLetsTheApplicationFinish) {
    ASSERT_NO_FATAL_FAILURE(startApplication(Start::Restart, 146));
    ASSERT_NO_FATAL_FAILURE(endTheSession(Start::Restart));
    ASSERT_TRUE(launcher->waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
    ASSERT_TRUE(application->waitForExit());
    EXPECT_EQ(e2e::readFile(stepsPath), allSteps("endsession"));
    EXPECT_EQ(application->exitCode(), 146u);
}

TEST_F(WinLauncherEndSessionGui, EndSessionWithoutRestartLetsTheApplicationFinish) {
    ASSERT_NO_FATAL_FAILURE(startApplication(Start::Direct, 146));
    ASSERT_NO_FATAL_FAILURE(endTheSession(Start::Direct));
    expectExitCodePassedThrough(146);
    EXPECT_EQ(e2e::readFile(stepsPath), allSteps("endsession"));
}

} // namespace
