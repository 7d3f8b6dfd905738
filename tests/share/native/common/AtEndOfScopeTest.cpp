// Tests of the scope guard's release: the commit that turns the undo step off.
#include "AtEndOfScope.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "LogCapture.h"

namespace {

TEST(AtEndOfScope, ReleasedGuardDoesNothingAtScopeEnd) {
    int undone = 0;
    {
        AtEndOfScope undo([&undone] { ++undone; });
        undo.release();
    }
    EXPECT_EQ(undone, 0);
}

TEST(AtEndOfScope, ReleasedGuardDoesNothingWhileAnErrorUnwinds) {
    int undone = 0;
    try {
        AtEndOfScope undo([&undone] { ++undone; });
        undo.release();
        throw std::runtime_error("pending");
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "pending");
    }
    EXPECT_EQ(undone, 0);
}

// The shape of a commit: the rollback is armed first, and only a step that
// fails before the release leaves it to run.
void commitUnlessFailing(bool fail, int& rolledBack) {
    AtEndOfScope rollback([&rolledBack] { ++rolledBack; });
    if (fail) {
        throw std::runtime_error("step failed");
    }
    rollback.release();
}

TEST(AtEndOfScope, RollbackRunsOnlyWhenTheWorkFailsBeforeTheRelease) {
    int rolledBack = 0;
    commitUnlessFailing(false, rolledBack);
    EXPECT_EQ(rolledBack, 0);
    EXPECT_THROW(commitUnlessFailing(true, rolledBack), std::runtime_error);
    EXPECT_EQ(rolledBack, 1);
}

TEST(AtEndOfScope, ReleasedFailingUndoReportsNothing) {
    const test::LogCapture capture;
    {
        AtEndOfScope undo([] { throw std::runtime_error("undo failed"); });
        undo.release();
    }
    EXPECT_TRUE(capture.messages(L"ERROR").empty());
}

} // namespace
