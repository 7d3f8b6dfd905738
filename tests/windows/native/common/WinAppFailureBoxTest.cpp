// Tests that the runner hands its failure box the failure itself and its plain
// message, and delivers the text the box makes of them; no box is shown here
// (only Win32 specific code).
#include "WinApp.h"

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"

namespace {

// What the box was last handed, kept in one object that the box writes and the tests read. Each
// test assigns a fresh one before it launches, so a count or text left by an earlier test cannot
// satisfy its checks.
struct Delivered {
    int count = 0;
    WideString text;
    std::string message;
    bool failureSeen = false;
};
Delivered delivered;

// Rethrows the failure to learn its type: a SysError puts its code before the message, while any
// other exception, or a null pointer, gives "other: ". The prefix "code 193: " therefore proves
// that the exception itself arrived, not just its message.
WideString textOfFailure(const std::exception_ptr& failure, const std::string& message) {
    delivered.failureSeen = failure != nullptr;
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const SysError& error) {
        return L"code " + std::to_wstring(error.code()) + L": " + tstrings::decodeUtf8(message);
    } catch (...) {
    }
    return L"other: " + tstrings::decodeUtf8(message);
}

class KeepingBox : public app::FailureBox {
public:
    WideString text(const std::exception_ptr& failure, const std::string& message) override {
        return textOfFailure(failure, message);
    }
    void deliver(const WideString& text, const std::exception_ptr&,
                 const std::string& message) override {
        ++delivered.count;
        delivered.text = text;
        delivered.message = message;
    }
};
KeepingBox keepingBox;

TEST(WinAppFailureBox, TheBoxGetsTheFailureAndItsPlainMessage) {
    test::EnvGuard env;
    env.unset(L"TARVIK_DEBUG");
    delivered = Delivered{};
    const int result = app::wlaunch(
        std::nothrow,
        [] {
            throw makeJpError(SysError(std::wostringstream(L"Call() failed"), nullptr, 193),
                              JP_SOURCE_POSITION);
        },
        keepingBox);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(delivered.count, 1);
    EXPECT_TRUE(delivered.failureSeen);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // The system's own description after "[193](" is left open.
    EXPECT_EQ(delivered.message.rfind("Call() failed. System error [193](", 0), 0u)
        << delivered.message;
    EXPECT_EQ(delivered.text, L"code 193: " + tstrings::decodeUtf8(delivered.message));
}

TEST(WinAppFailureBox, ASuccessDeliversNothing) {
    test::EnvGuard env;
    env.unset(L"TARVIK_DEBUG");
    delivered = Delivered{};
    EXPECT_EQ(app::wlaunch(
                  std::nothrow, [] {}, keepingBox),
              0);
    EXPECT_EQ(delivered.count, 0);
}

} // namespace
