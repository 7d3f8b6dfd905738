// Tests of how the launcher starts its restarted instance, decided from what it
// is and what it was started with, and of the failure sink's report channel,
// which only a restarted GUI launcher takes (only Win32 specific code).
#include "WinRestartOptions.h"

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "WinFailureSink.h"

namespace {

TEST(WinRestartOptions, EachSituationHasItsOptions) {
    struct Case {
        const char* name;
        RestartSituation situation;
        RestartOptions options;
    };
    // consoleProgram, hasConsole, standardErrorUsable, standardOutputUsable;
    // detached, reportChannel, captureStandardError, captureStandardOutput.
    const Case cases[] = {
        {"GUI from Explorer", {false, false, false, false}, {false, true, true, true}},
        {"GUI with standard output in a file",
         {false, false, false, true},
         {false, true, true, false}},
        {"GUI with standard error redirected",
         {false, false, true, false},
         {false, true, false, false}},
        {"GUI from a console", {false, true, true, true}, {false, true, false, false}},
        {"console program in its console", {true, true, true, true}, {false, false, false, false}},
        {"console program without a console",
         {true, false, false, false},
         {true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RestartOptions options = restartOptionsOf(c.situation);
        EXPECT_EQ(options.detached, c.options.detached);
        EXPECT_EQ(options.reportChannel, c.options.reportChannel);
        EXPECT_EQ(options.captureStandardError, c.options.captureStandardError);
        EXPECT_EQ(options.captureStandardOutput, c.options.captureStandardOutput);
    }
}

WideString numberOf(HANDLE handle) {
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

// The variable names a channel only to the instance that a launcher restarted,
// and never to a console launcher, whose child writes to the console itself.
TEST(WinFailureSink, OnlyARestartedGuiLauncherTakesTheReportChannel) {
    test::EnvGuard env;
    const std::unique_ptr<FailureReport> parent = FailureReport::create();
    ASSERT_TRUE(parent);
    EXPECT_EQ(FailureReport::takeVariable(), numberOf(parent->handle()));
    // The child's own handle of the section, as it inherits one.
    HANDLE inherited = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), parent->handle(), GetCurrentProcess(),
                                &inherited, 0, FALSE, DUPLICATE_SAME_ACCESS));
    const WideString value = numberOf(inherited);

    FailureSink firstStart(app::GuiProgram, value);
    firstStart.jvmStarting();
    EXPECT_FALSE(firstStart.hasReportChannel());
    EXPECT_FALSE(parent->read()) << "a first start wrote into the channel";

    FailureSink console(app::ConsoleProgram, value);
    console.restartedInstance();
    EXPECT_FALSE(console.hasReportChannel());

    FailureSink restarted(app::GuiProgram, value);
    restarted.restartedInstance();
    EXPECT_TRUE(restarted.hasReportChannel());
    restarted.jvmStarting();
    const std::optional<StartFailureBox::ChildReport> read = parent->read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->state, StartFailureBox::ChildReport::State::StartingJvm);
    FailureSink forged(app::GuiProgram, L"+" + value);
    forged.restartedInstance();
    EXPECT_FALSE(forged.hasReportChannel());
}

} // namespace
