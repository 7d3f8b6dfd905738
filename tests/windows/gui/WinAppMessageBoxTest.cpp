// Tests of the failure message box of app::wlaunch: a second thread finds the
// boxes of this process, reads and closes them (only Win32 specific code).
#include "WinApp.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "WinHeaders.h"

namespace {

// The message text of a box is the static control with this id.
constexpr int messageTextId = 0xFFFF;

// How long the watcher looks for a box before it ends the process: the box
// blocks the main thread, so a box that never shows would otherwise hang.
constexpr auto searchLimit = std::chrono::seconds(60);

struct SeenBox {
    WideString caption;
    WideString text;
};

WideString windowText(HWND window) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    return buffer;
}

WideString className(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

BOOL CALLBACK findStaticText(HWND child, LPARAM found) {
    if (className(child) == L"Static" && !windowText(child).empty()) {
        *reinterpret_cast<WideString*>(found) = windowText(child);
        return FALSE;
    }
    return TRUE;
}

WideString messageText(HWND box) {
    wchar_t buffer[1024] = {};
    if (GetDlgItemTextW(box, messageTextId, buffer, 1024) > 0) {
        return buffer;
    }
    WideString found;
    EnumChildWindows(box, findStaticText, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A dialog-class top-level window of this process, whatever its caption.
BOOL CALLBACK findOwnDialog(HWND window, LPARAM found) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == GetCurrentProcessId() && IsWindowVisible(window) &&
        className(window) == L"#32770") {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND findOwnDialog() {
    HWND found = nullptr;
    EnumWindows(findOwnDialog, reinterpret_cast<LPARAM>(&found));
    return found;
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
            if (HWND box = findOwnDialog()) {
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
            seen.push_back({windowText(box), messageText(box)});
        }
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        while (IsWindow(box)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

} // namespace
