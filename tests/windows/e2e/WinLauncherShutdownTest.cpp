// WinLauncherShutdownTest.cpp - the application's own work at its end, when the
// user ends it through the console (Ctrl+C, Ctrl+Break, closing the console
// window) or the session ends: it finishes on the restart path as it does
// without a restart, within the time Windows gives it, and its exit code passes
// through (only Win32 specific code). The events come as Windows sends them, not
// as Wine does, limits and order included (WinSessionEvents.h). Cases of suites
// WinLauncherConsoleEvents, WinLauncherConsoleJob and WinLauncherEndSession need
// no display; those of WinLauncherEndSessionGui need top-level windows, and run
// alone, since the end of a session reaches every window of the desktop.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WinLauncherImage.h"
#include "WinLauncherProcess.h"
#include "WinSessionEvents.h"

namespace {

using e2e::Serving;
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

// The application's work at its end is ten steps, each after this pause. Work
// within the limit takes about 2.5 s: well inside the 5 s that Windows gives
// the close event's handlers, with half of them left to a loaded machine, and
// long enough that a waiting launcher that held for less would let the job end
// the application half-way. Work past the limit would take about 20 s, four
// times the limit.
constexpr DWORD stepPauseWithinTheLimitMs = 250;
constexpr DWORD stepPausePastTheLimitMs = 2000;
static_assert(10 * stepPauseWithinTheLimitMs <= e2e::closeEventLimitMs / 2, "within the limit");
static_assert(10 * stepPausePastTheLimitMs >= 4 * e2e::closeEventLimitMs, "past the limit");

// What Windows ends a process with after its close handlers.
constexpr DWORD controlCExit = 0xC000013A;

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
            .set(L"STANDIN_STEP_PAUSE_MS", std::to_wstring(stepPauseWithinTheLimitMs))
            .set(L"PATH", L"C:\\windows\\system32;C:\\windows");
    }

    // Starts the launcher and waits until the application runs; the report of
    // the stand-in is written once its shutdown work is set up.
    void startApplication(Start how, DWORD exitCode) {
        image.writeConfig(how == Start::Restart ? restartConfig : directConfig);
        environment.set(L"STANDIN_EXIT_CODE", std::to_wstring(exitCode));
        launcher = std::make_unique<StartedProcess>(image.launcher().wstring(),
                                                    std::vector<std::wstring>{}, environment,
                                                    workDir, outputDir);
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

    test::TempDir temp;
    e2e::LauncherImage image{e2e::ImagePlace(L"Hello", temp / L"Hello App")};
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
class WinLauncherConsole : public WinLauncherShutdownBase {
protected:
    WinLauncherConsole() {
        FreeConsole();
        AllocConsole();
        environment.set(L"TARVIK_DEBUG", L"true").set(L"STANDIN_CONSOLE_STEPS_FILE", stepsPath);
    }

    // Every process of the console gets the event: the launcher and, on the
    // restart path, its child, which attached to the console after it.
    void deliver(DWORD event, Start how, Serving serving) {
        std::vector<DWORD> newestFirst;
        if (how == Start::Restart) {
            newestFirst.push_back(applicationId);
        }
        newestFirst.push_back(launcher->id());
        std::vector<DWORD> processes = e2e::otherConsoleProcesses();
        std::vector<DWORD> expected = newestFirst;
        std::sort(processes.begin(), processes.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(processes, expected) << "not the processes of the console";
        const std::string failure = e2e::deliverConsoleEvent(event, newestFirst, serving);
        ASSERT_TRUE(failure.empty()) << failure;
    }
};

// What becomes of the application and of the launcher after a console event.
enum class Outcome {
    // The application's work finishes, the application ends (as the JVM ends
    // after its shutdown hooks) and the launcher passes its exit code on.
    Finishes,
    // The application's work finishes and it goes on, and so does the launcher,
    // until the application ends later on its own.
    BothGoOn,
    // The work takes longer than Windows gives the handlers: Windows ends the
    // application in the middle of it, and the launcher passes on the code that
    // the application was ended with.
    CutOff,
};

struct ConsoleEventCase {
    const char* name;
    DWORD event;
    Start start;
    Serving serving;
    Outcome outcome;
    DWORD exitCode;
    // The events after which the application goes on (STANDIN_GOES_ON_AFTER);
    // null for the stand-in's default, Ctrl+Break alone.
    const wchar_t* goesOnAfter;
    // The GUI launcher, which attaches to the console for its debug log, or the
    // console launcher, whose child shares its console.
    e2e::LauncherVariant variant = e2e::LauncherVariant::Default;
};

// Ctrl+C and Ctrl+Break have no time limit and wait for no handler, so the order
// of serving changes nothing for them. The JVM ends after its shutdown hooks on
// Ctrl+C (exit code 130), prints its thread dump on Ctrl+Break and goes on. On
// the restart path the close event served all at once runs the waiting
// launcher's handler beside the application's: only its hold keeps the job from
// ending the application in the middle of its work.
const ConsoleEventCase consoleEventCases[] = {
    {"CtrlCOnTheRestartPathLetsTheApplicationFinish", CTRL_C_EVENT, Start::Restart,
     Serving::NewestFirst, Outcome::Finishes, 130, nullptr},
    {"CtrlCWithoutRestartLetsTheApplicationFinish", CTRL_C_EVENT, Start::Direct,
     Serving::NewestFirst, Outcome::Finishes, 130, nullptr},
    // An application that handles Ctrl+C and goes on: the waiting launcher must
    // not end under it.
    {"CtrlCNeverEndsTheWaitingLauncher", CTRL_C_EVENT, Start::Restart, Serving::NewestFirst,
     Outcome::BothGoOn, 12, L"0"},
    {"CtrlBreakOnTheRestartPathLeavesBothRunning", CTRL_BREAK_EVENT, Start::Restart,
     Serving::NewestFirst, Outcome::BothGoOn, 13, nullptr},
    {"CtrlBreakWithoutRestartLeavesTheApplicationRunning", CTRL_BREAK_EVENT, Start::Direct,
     Serving::NewestFirst, Outcome::BothGoOn, 13, nullptr},
    {"ConsoleCloseNewestFirstOnTheRestartPathLetsTheApplicationFinish", CTRL_CLOSE_EVENT,
     Start::Restart, Serving::NewestFirst, Outcome::Finishes, 143, nullptr},
    {"ConsoleCloseAllAtOnceOnTheRestartPathLetsTheApplicationFinish", CTRL_CLOSE_EVENT,
     Start::Restart, Serving::AllAtOnce, Outcome::Finishes, 143, nullptr},
    {"ConsoleCloseWithoutRestartLetsTheApplicationFinish", CTRL_CLOSE_EVENT, Start::Direct,
     Serving::NewestFirst, Outcome::Finishes, 143, nullptr},
    {"ConsoleCloseEndsWorkPastTheLimitAndTheLauncherPassesItsCodeOn", CTRL_CLOSE_EVENT,
     Start::Restart, Serving::NewestFirst, Outcome::CutOff, 143, nullptr},
    {"ConsoleLauncherCtrlCOnTheRestartPathLetsTheApplicationFinish", CTRL_C_EVENT, Start::Restart,
     Serving::NewestFirst, Outcome::Finishes, 130, nullptr, e2e::LauncherVariant::Console},
    {"ConsoleLauncherCloseNewestFirstOnTheRestartPathLetsTheApplicationFinish", CTRL_CLOSE_EVENT,
     Start::Restart, Serving::NewestFirst, Outcome::Finishes, 143, nullptr,
     e2e::LauncherVariant::Console},
    {"ConsoleLauncherCloseAllAtOnceOnTheRestartPathLetsTheApplicationFinish", CTRL_CLOSE_EVENT,
     Start::Restart, Serving::AllAtOnce, Outcome::Finishes, 143, nullptr,
     e2e::LauncherVariant::Console},
};

void PrintTo(const ConsoleEventCase& row, std::ostream* out) {
    *out << row.name;
}

class WinLauncherConsoleEvents : public WinLauncherConsole,
                                 public ::testing::WithParamInterface<ConsoleEventCase> {
protected:
    void expectWorkFinishes(const ConsoleEventCase& row) {
        ASSERT_NO_FATAL_FAILURE(startApplication(row.start, row.exitCode));
        ASSERT_NO_FATAL_FAILURE(deliver(row.event, row.start, row.serving));
        expectExitCodePassedThrough(row.exitCode);
        EXPECT_EQ(e2e::readFile(stepsPath), allSteps("event " + std::to_string(row.event)));
    }

    void expectBothGoOn(const ConsoleEventCase& row) {
        environment.set(L"STANDIN_FINISH_FILE", finishPath);
        ASSERT_NO_FATAL_FAILURE(startApplication(row.start, row.exitCode));
        ASSERT_NO_FATAL_FAILURE(deliver(row.event, row.start, row.serving));
        // Every handler has returned by now.
        EXPECT_EQ(e2e::readFile(stepsPath), allSteps("event " + std::to_string(row.event)));
        EXPECT_TRUE(launcher->running()) << "the launcher ended on the event";
        EXPECT_TRUE(application->running()) << "the application ended on the event";
        e2e::writeFile(finishPath, "");
        expectExitCodePassedThrough(row.exitCode);
    }

    void expectWorkCutOff(const ConsoleEventCase& row) {
        environment.set(L"STANDIN_STEP_PAUSE_MS", std::to_wstring(stepPausePastTheLimitMs));
        ASSERT_NO_FATAL_FAILURE(startApplication(row.start, row.exitCode));
        ASSERT_NO_FATAL_FAILURE(deliver(row.event, row.start, row.serving));
        ASSERT_TRUE(launcher->waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
        ASSERT_TRUE(application->waitForExit());
        EXPECT_EQ(application->exitCode(), controlCExit) << "not ended as Windows ends it";
        EXPECT_EQ(launcher->exitCode(), application->exitCode()) << launcher->standardError();
        const std::string steps = e2e::readFile(stepsPath);
        const std::string first = "event " + std::to_string(row.event) + "\n";
        EXPECT_EQ(steps.substr(0, first.size()), first) << steps;
        EXPECT_EQ(steps.find("done"), std::string::npos) << steps;
    }
};

TEST_P(WinLauncherConsoleEvents, Case) {
    const ConsoleEventCase& row = GetParam();
    image = e2e::LauncherImage(
        e2e::ImagePlace(L"Hello", image.root(), e2e::launcherProgram(row.variant)));
    if (row.goesOnAfter) {
        environment.set(L"STANDIN_GOES_ON_AFTER", row.goesOnAfter);
    }
    switch (row.outcome) {
    case Outcome::Finishes:
        expectWorkFinishes(row);
        break;
    case Outcome::BothGoOn:
        expectBothGoOn(row);
        break;
    case Outcome::CutOff:
        expectWorkCutOff(row);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Events, WinLauncherConsoleEvents, ::testing::ValuesIn(consoleEventCases),
                         [](const ::testing::TestParamInfo<ConsoleEventCase>& info) {
                             return std::string(info.param.name);
                         });

using WinLauncherConsoleJob = WinLauncherConsole;

// The job still ties the application to the launcher once the console handler
// is in place.
TEST_F(WinLauncherConsoleJob, KillingTheWaitingLauncherStillEndsTheApplication) {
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

// With TARVIK_DEBUG=true the launcher writes the shutdown level it asks for into
// its log (Wine attaches it to the test's console, so the lines go to its
// standard error).
class WinLauncherSessionEnd : public WinLauncherShutdownBase {
protected:
    WinLauncherSessionEnd() { environment.set(L"TARVIK_DEBUG", L"true"); }

    DWORD applicationShutdownLevel() const { return std::stoul(report.value("shutdownlevel")); }

    // The levels as the session manager knows them: the application's from the
    // stand-in, which asks its own process, the waiting launcher's from what it
    // asked for. The launcher comes first: within one level that is the order
    // that would hurt.
    void endTheSession(Start how, std::vector<e2e::SessionTurn>& turns) {
        std::vector<e2e::SessionMember> members;
        if (how == Start::Restart) {
            std::string flags;
            const DWORD asked = askedShutdownLevel(launcher->standardError(), flags);
            members.push_back({launcher->id(), asked != 0 ? asked : defaultShutdownLevel});
        }
        members.push_back({applicationId, applicationShutdownLevel()});
        const std::string failure = e2e::endSession(members, turns);
        ASSERT_TRUE(failure.empty()) << failure;
    }

    void endTheSession(Start how) {
        std::vector<e2e::SessionTurn> turns;
        endTheSession(how, turns);
    }
};

// An application without a window (a console or server application, a JVM
// without AWT) gets no console event at the end of a session, since it loads
// user32, and nothing else: it is ended at its turn.
class WinLauncherEndSession : public WinLauncherSessionEnd {
protected:
    WinLauncherEndSession() {
        environment.set(L"STANDIN_SLEEP_MS", std::to_wstring(10 * e2e::waitLimitMs));
    }
};

// The application's turn comes first, and it still runs then: had the launcher's
// come first, the job would have ended the application with it.
TEST_F(WinLauncherEndSession, WindowlessApplicationIsEndedAtItsLevelBeforeTheWaitingLauncher) {
    ASSERT_NO_FATAL_FAILURE(startApplication(Start::Restart, 0));
    std::vector<e2e::SessionTurn> turns;
    ASSERT_NO_FATAL_FAILURE(endTheSession(Start::Restart, turns));
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].processId, applicationId) << "the waiting launcher's turn came first";
    EXPECT_TRUE(turns[0].runningAtItsTurn) << "the application ended before its turn";
    EXPECT_EQ(turns[1].processId, launcher->id());
    EXPECT_TRUE(launcher->waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
    EXPECT_TRUE(application->waitForExit());
}

// The application's top-level window saves on WM_ENDSESSION, then ends the
// process with its exit code.
class WinLauncherEndSessionGui : public WinLauncherSessionEnd {
protected:
    WinLauncherEndSessionGui() { environment.set(L"STANDIN_WINDOW_STEPS_FILE", stepsPath); }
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
