// Tests of the failure message box of app::wlaunch: a second thread finds the
// boxes of this process, reads and closes them (only Win32 specific code). Other
// tests may show boxes on the same display at the same time; only this
// process's own are looked at.
#include "WinApp.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "LineCapture.h"
#include "WinHeaders.h"
#include "WinMessageBoxes.h"

namespace {

// How long the watcher looks for a box before it ends the process: the box
// blocks the main thread, so a box that never shows would otherwise hang.
constexpr auto searchLimit = std::chrono::seconds(60);
// How long a box may take to close once it is told to.
constexpr unsigned long closeLimitMs = 60000;

struct SeenBox {
    WideString caption;
    WideString text;
};

// A shown message box of this process.
HWND findOwnMessageBox() {
    return test::findMessageBox(
        [](HWND, DWORD processId) { return processId == GetCurrentProcessId(); });
}

// Records and closes every message box of this process until it is stopped.
class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(bool expectBox)
        : expectBox(expectBox), thread([this] { watch(); }) {}
    ~MessageBoxWatcher() { stop(); }
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // Looks once more for a late box, then ends the thread.
    std::vector<SeenBox> stop() {
        stopping = true;
        if (thread.joinable()) {
            thread.join();
        }
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

private:
    void watch() {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const bool last = stopping;
            if (HWND box = findOwnMessageBox()) {
                close(box);
                continue;
            }
            if (last) {
                return;
            }
            if (expectBox && nothingSeen() &&
                std::chrono::steady_clock::now() - start > searchLimit) {
                std::fprintf(stderr, "No message box appeared within %lld seconds\n",
                             static_cast<long long>(searchLimit.count()));
                std::fflush(stderr);
                std::_Exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void close(HWND box) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back({test::windowText(box), test::messageText(box)});
        }
        test::closeMessageBox(box);
        if (!test::waitUntilClosed(box, closeLimitMs)) {
            std::fprintf(stderr, "The message box did not close within %lu ms\n", closeLimitMs);
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    bool nothingSeen() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.empty();
    }

    const bool expectBox;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::vector<SeenBox> seen;
    std::thread thread;
};

WideString executableFileName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const WideString text = path;
    return text.substr(text.find_last_of(L"\\/") + 1);
}

const wchar_t* const failureText = L"Failed to find JVM in \"C:\\J\u00fcrgen\\runtime\" directory.";

void fail() {
    JP_THROW_MESSAGE(failureText);
}

void succeed() {
    LOG_TRACE(L"nothing to report");
}

class WinAppGui : public ::testing::Test {
protected:
    WinAppGui() { environment.unset(L"TARVIK_DEBUG"); }
    ~WinAppGui() override { Logger::instance().installAppender(savedAppender); }

    test::EnvGuard environment;
    LogAppender* savedAppender = Logger::instance().currentAppender();
};

TEST_F(WinAppGui, MessageBoxShowsThePlainMessageUnderTheExecutableName) {
    MessageBoxWatcher watcher(true);
    EXPECT_EQ(app::wlaunch(std::nothrow, fail), 1);
    const std::vector<SeenBox> boxes = watcher.stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, failureText);
    EXPECT_EQ(boxes[0].caption, executableFileName());
    EXPECT_EQ(boxes[0].caption, L"launcher_gui_tests.exe");
}

TEST_F(WinAppGui, SuccessShowsNoMessageBox) {
    MessageBoxWatcher watcher(false);
    EXPECT_EQ(app::wlaunch(std::nothrow, succeed), 0);
    EXPECT_TRUE(watcher.stop().empty());
}

// A console program reports a failure on its standard error alone, whether its box
// would be shown here or handed to a waiting launcher: no box, which would hang a
// script that waits for it, and nothing handed over. What it writes is the box's
// text.
bool boxHandedOver = false;

class HandingOverBox : public app::FailureBox {
public:
    WideString text(const std::exception_ptr&, const std::string& message) override {
        return L"In plain words: " + tstrings::decodeUtf8(message);
    }
    void deliver(const WideString&, const std::exception_ptr&, const std::string&) override {
        boxHandedOver = true;
    }
};

TEST_F(WinAppGui, ConsoleProgramShowsNoMessageBoxAndWritesTheBoxTextToStandardError) {
    MessageBoxWatcher watcher(false);
    HandingOverBox handedOver;
    for (app::FailureBox* failureBox :
         {&app::plainFailureBox(), static_cast<app::FailureBox*>(&handedOver)}) {
        SCOPED_TRACE(failureBox == &handedOver ? "handed over" : "shown here");
        const test::StandardStreamCapture captured(LogPlatform::standardError());
        const int code = app::wlaunch(std::nothrow, fail, *failureBox, app::ConsoleProgram);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(captured.str(), tstrings::encodeUtf8(failureBox->text(
                                      nullptr, tstrings::encodeUtf8(failureText))) +
                                      "\n");
    }
    EXPECT_FALSE(boxHandedOver);
    EXPECT_TRUE(watcher.stop().empty());
}

} // namespace
