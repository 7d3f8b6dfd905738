// WinLauncherRestartTest.cpp - the restart of the GUI launcher under Wine:
// once, in a child in the job, with the application directory in PATH, the
// command line carried through and the child's exit code passed on (only Win32
// specific code).
#include <gtest/gtest.h>

#include "WinLauncherE2eFixture.h"

namespace e2e {
namespace {

// Arguments that the command line must carry unchanged through two starts: ours
// and the launcher's restart. The non-ASCII ones are letters of Windows-1252,
// the ANSI code page in which the Java side receives them.
const std::vector<std::wstring> nastyArguments = {
    L"plain",
    L"two words",
    L"tab\there",
    L"",
    L"\"quoted\"",
    L"say \"hi\" now",
    L"\"",
    L"\\",
    L"\\\\",
    L"trailing\\",
    L"trailing blank\\",
    L"C:\\My Dir\\",
    L"run\\\\\\of\\\\backslashes",
    L"quote after backslashes\\\\\"x",
    L"\\\"",
    L"  leading and trailing  ",
    L"%PATH% ^& | < > !x!",
    L"-Dnot.an.option=1",
    L"gr\u00fc\u00df \u00e9t\u00e9 \u20ac5 \u00f1",
    L"",
};

TEST_F(WinLauncherE2eGui, RestartRunsTheApplicationOnceInAChildWithTheAppDirInPath) {
    ASSERT_EQ(GetACP(), 1252u) << "the non-ASCII arguments are letters of Windows-1252";
    image.writeConfig(classPathConfig);
    std::vector<SeenBox> boxes;
    const std::unique_ptr<StartedProcess> launcher = runClosingBoxes(nastyArguments, boxes);
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    EXPECT_TRUE(boxes.empty()) << describe(boxes);
    EXPECT_EQ(launcher->standardError(), "");
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    // Restarted once: the child found the application directory in PATH.
    EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(pathWithAppDir()));
    EXPECT_EQ(result.arguments(), ansi(expectedArguments(nastyArguments)));
    EXPECT_EQ(result.bytes("cwd"), e2e::toUtf8(workDir));
}

TEST_F(WinLauncherE2e, WithoutArgumentsTheRestartedChildGetsTheConfiguredOnes) {
    image.writeConfig(classPathConfig);
    const std::unique_ptr<StartedProcess> launcher = run();
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    EXPECT_EQ(result.arguments(), ansi(expectedArguments({L"configured"})));
}

TEST_F(WinLauncherE2e, UnsetPathBecomesTheAppDirAfterASeparatorInTheChild) {
    image.writeConfig(classPathConfig);
    environment.unset(L"PATH");
    const std::unique_ptr<StartedProcess> launcher = run();
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(L";" + image.appDir().wstring()));
}

TEST_F(WinLauncherE2e, ExitCodeOfTheChildBecomesTheLauncherExitCode) {
    image.writeConfig(classPathConfig);
    // As System.exit(code) would end the Java application; the last one is a
    // status of a process the system ended.
    for (const DWORD code : {3ul, 255ul, 0xC0000005ul}) {
        SCOPED_TRACE(code);
        environment.set(L"STANDIN_EXIT_CODE", std::to_wstring(static_cast<int>(code)))
            .set(L"STANDIN_EXIT_PROCESS", L"1");
        const std::unique_ptr<StartedProcess> launcher = run();
        EXPECT_EQ(launcher->exitCode(), code) << launcher->standardError();
        const StandinReport result = report();
        ASSERT_FALSE(result.empty()) << "the Java side never ran";
        EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    }
}

TEST_F(WinLauncherE2e, PathListingTheAppDirInOtherLetterCaseStartsDirectly) {
    image.writeConfig(classPathConfig);
    // The launcher compares letter case as the C runtime's default locale does,
    // A to Z only.
    const std::wstring path =
        pathWithoutAppDir + L";" + e2e::asciiUpperCase(image.appDir().wstring());
    environment.set(L"PATH", path);
    const std::unique_ptr<StartedProcess> launcher = run({L"one", L"two words"});
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_EQ(result.processId(), launcher->id()) << "restarted";
    EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(path));
    EXPECT_EQ(result.arguments(), ansi(expectedArguments({L"one", L"two words"})));
}

TEST_F(WinLauncherE2e, KillingTheLauncherEndsTheRestartedChild) {
    image.writeConfig(classPathConfig);
    // Longer than any wait below: the child must not end on its own.
    environment.set(L"STANDIN_SLEEP_MS", L"600000");
    const std::unique_ptr<StartedProcess> launcher = start();
    StandinReport result;
    ASSERT_TRUE(StandinReport::waitFor(reportPath, e2e::waitLimitMs, result))
        << "the Java side never ran";
    const DWORD childId = result.processId();
    ASSERT_NE(childId, launcher->id()) << "no restart";
    const e2e::OpenedProcess child(childId);
    ASSERT_TRUE(child.opened());
    // Two launcher processes: the one started and its restarted child.
    EXPECT_EQ(e2e::parentOf(childId), launcher->id());
    EXPECT_EQ(e2e::programOf(childId), L"Hello.exe");
    EXPECT_EQ(e2e::programOf(launcher->id()), L"Hello.exe");
    ASSERT_TRUE(child.running());
    ASSERT_TRUE(launcher->running());

    TerminateProcess(launcher->handle(), 9);
    ASSERT_TRUE(launcher->waitForExit(e2e::waitLimitMs));
    // The job's last handle closed with the launcher.
    EXPECT_TRUE(child.waitForExit(e2e::waitLimitMs)) << "the child outlived the launcher";
}

} // namespace
} // namespace e2e
