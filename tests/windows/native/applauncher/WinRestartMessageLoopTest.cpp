// Tests of the wait for the restarted child: with the message loop, without a
// message window, and when the loop fails. The children are this test program in
// child mode (WinTestChild.h).
#include "WinRestartMessageLoop.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "LogCapture.h"
#include "WinMessageWindow.h"
#include "WinTestChild.h"

namespace {

using RunExecutorWithMsgLoop::WindowSystem;

// The windows that the wait made, so that a test can see that each went again.
std::vector<HWND> madeWindows;
// The window that the next wait gets, made by the test beforehand.
HWND preparedWindow = nullptr;

// Makes the message window that the next wait gets. Under Wine the first windows
// of a process fail while Wine's desktop process starts; a test of the wait with
// a window needs one, so the window is made before the wait, patiently. What the
// launcher does when no window can be made is the test of its own below.
void prepareMessageWindow() {
    preparedWindow = test::patientlyMadeMessageWindow(
        RunExecutorWithMsgLoop::systemWindows().createMessageWindow);
    ASSERT_NE(preparedWindow, nullptr) << "no message window, error " << GetLastError();
}

HWND createRecordedWindow() {
    const HWND window = preparedWindow;
    preparedWindow = nullptr;
    madeWindows.push_back(window);
    return window;
}

// No window of this class exists: the creation fails as it fails where the
// system has no desktop for the launcher.
HWND createWindowOfUnknownClass() {
    return CreateWindowExW(0, L"TarvikNoSuchWindowClass", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

BOOL WINAPI failingGetMessage(LPMSG, HWND, UINT, UINT) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
}

// A child of the test program that exits with the code; its process handle is
// kept so that a test can see whether it has ended.
class ChildRun {
public:
    explicit ChildRun(DWORD exitCode)
        : program(test::thisExecutablePath()), environment(program, args, exitCode),
          executor(program) {
        executor.arguments() = args;
        executor.setSuspended(true).setVisible(true);
        executor.setProcessCreatedCallback([this](HANDLE process) {
            HANDLE copy = nullptr;
            DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy, 0, FALSE,
                            DUPLICATE_SAME_ACCESS);
            child.reset(copy);
        });
    }

    bool childEnded() const {
        return child && WaitForSingleObject(child.get(), 0) == WAIT_OBJECT_0;
    }

    const WideString program;
    const StringArray args{L"two words", L""};
    const test::ChildEnvironment environment;
    Executor executor;
    ScopedHandle child;
};

bool quitPending() {
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

TEST(RunExecutorWithMsgLoop, ChildExitCodeComesBackAndTheWindowIsDestroyed) {
    ChildRun run(3);
    madeWindows.clear();
    ASSERT_NO_FATAL_FAILURE(prepareMessageWindow());
    test::LogCapture records;
    const WindowSystem windows{&createRecordedWindow, &GetMessageW};
    EXPECT_EQ(RunExecutorWithMsgLoop::apply(run.executor, windows), 3)
        << test::childSawOtherArguments << " means the child got other arguments";
    ASSERT_EQ(madeWindows.size(), 1u);
    ASSERT_NE(madeWindows[0], nullptr) << "no message window, error " << GetLastError();
    EXPECT_FALSE(IsWindow(madeWindows[0]));
    EXPECT_TRUE(records.messages(L"WARNING").empty());
    EXPECT_EQ(records.messages(L"TRACE").back(), L"Executor worker thread terminated. Exit code=3");
    EXPECT_FALSE(quitPending());
}

// What the wait had done by the time it asked for its window.
const ChildRun* runOfTheWindow = nullptr;
const test::LogCapture* recordsOfTheWindow = nullptr;
bool childCreatedBeforeTheWindow = false;
bool childResumedBeforeTheWindow = false;

HWND createWindowAfterLookingAtTheChild() {
    childCreatedBeforeTheWindow = static_cast<bool>(runOfTheWindow->child);
    const StringArray traces = recordsOfTheWindow->messages(L"TRACE");
    childResumedBeforeTheWindow =
        std::find(traces.begin(), traces.end(), L"ResumeThread()") != traces.end();
    return createRecordedWindow();
}

// Making the window loads the window system's libraries: the child does not wait
// for that.
TEST(RunExecutorWithMsgLoop, ChildRunsBeforeTheWindowIsMade) {
    ChildRun run(4);
    madeWindows.clear();
    ASSERT_NO_FATAL_FAILURE(prepareMessageWindow());
    const test::LogCapture records;
    runOfTheWindow = &run;
    recordsOfTheWindow = &records;
    childCreatedBeforeTheWindow = false;
    childResumedBeforeTheWindow = false;
    const WindowSystem windows{&createWindowAfterLookingAtTheChild, &GetMessageW};
    EXPECT_EQ(RunExecutorWithMsgLoop::apply(run.executor, windows), 4)
        << test::childSawOtherArguments << " means the child got other arguments";
    EXPECT_TRUE(childCreatedBeforeTheWindow);
    EXPECT_TRUE(childResumedBeforeTheWindow);
    ASSERT_EQ(madeWindows.size(), 1u);
    EXPECT_FALSE(IsWindow(madeWindows[0]));
    EXPECT_EQ(records.messages(L"TRACE").back(), L"Executor worker thread terminated. Exit code=4");
    EXPECT_FALSE(quitPending());
}

HWND createWindowOnceTheChildHasEnded() {
    WaitForSingleObject(runOfTheWindow->child.get(), INFINITE);
    return createRecordedWindow();
}

// A child that ends at once, a restarted launcher that fails, may be gone before
// the window is made: its exit code still comes back, and no quit is left behind.
TEST(RunExecutorWithMsgLoop, ChildThatEndedBeforeTheWindowIsMadeGivesItsExitCode) {
    ChildRun run(6);
    madeWindows.clear();
    ASSERT_NO_FATAL_FAILURE(prepareMessageWindow());
    const test::LogCapture records;
    runOfTheWindow = &run;
    const WindowSystem windows{&createWindowOnceTheChildHasEnded, &GetMessageW};
    EXPECT_EQ(RunExecutorWithMsgLoop::apply(run.executor, windows), 6)
        << test::childSawOtherArguments << " means the child got other arguments";
    ASSERT_EQ(madeWindows.size(), 1u);
    EXPECT_FALSE(IsWindow(madeWindows[0]));
    EXPECT_TRUE(records.messages(L"WARNING").empty());
    EXPECT_EQ(records.messages(L"TRACE").back(), L"Executor worker thread terminated. Exit code=6");
    EXPECT_FALSE(quitPending());
}

// A child that cannot be started is raised at once: no window is made for it.
TEST(RunExecutorWithMsgLoop, ChildThatCannotStartIsRaisedBeforeAnyWindowIsMade) {
    Executor executor(L"C:\\tarvik-no-such-directory\\missing.exe");
    executor.setSuspended(true).setVisible(true);
    madeWindows.clear();
    preparedWindow = nullptr;
    const WindowSystem windows{&createRecordedWindow, &GetMessageW};
    try {
        RunExecutorWithMsgLoop::apply(executor, windows);
        FAIL() << "no error raised";
    } catch (const SysError& error) {
        const auto* launcherError = dynamic_cast<const JpErrorBase*>(&error);
        ASSERT_NE(launcherError, nullptr);
        EXPECT_EQ(std::string(launcherError->plainMessage())
                      .rfind("CreateProcess[suspended][visible](", 0),
                  0u)
            << error.what();
    }
    EXPECT_TRUE(madeWindows.empty());
    EXPECT_FALSE(quitPending());
}

TEST(RunExecutorWithMsgLoop, WithoutAMessageWindowTheChildRunsAndItsExitCodeComesBack) {
    ASSERT_EQ(createWindowOfUnknownClass(), nullptr);
    const DWORD creationError = GetLastError();
    ChildRun run(5);
    test::LogCapture records;
    const WindowSystem windows{&createWindowOfUnknownClass, &failingGetMessage};
    EXPECT_EQ(RunExecutorWithMsgLoop::apply(run.executor, windows), 5)
        << test::childSawOtherArguments << " means the child got other arguments";
    EXPECT_TRUE(run.childEnded());
    const StringArray warnings = records.messages(L"WARNING");
    ASSERT_EQ(warnings.size(), 1u);
    const WideString start = L"CreateWindowEx() failed. System error [" +
                             std::to_wstring(creationError) + L"](system error ";
    const WideString end = L"). The child is waited for without a message loop";
    EXPECT_EQ(warnings[0].rfind(start, 0), 0u) << tstrings::encodeUtf8(warnings[0]);
    ASSERT_GT(warnings[0].size(), end.size());
    EXPECT_EQ(warnings[0].substr(warnings[0].size() - end.size()), end)
        << tstrings::encodeUtf8(warnings[0]);
    EXPECT_EQ(records.messages(L"TRACE").back(),
              L"Process with PID=" + std::to_wstring(GetProcessId(run.child.get())) +
                  L" terminated. Exit code=5");
}

TEST(RunExecutorWithMsgLoop, FailingLoopWaitsForTheWorkerBeforeItRaises) {
    ChildRun run(0);
    madeWindows.clear();
    ASSERT_NO_FATAL_FAILURE(prepareMessageWindow());
    const test::LogCapture records;
    const WindowSystem windows{&createRecordedWindow, &failingGetMessage};
    try {
        RunExecutorWithMsgLoop::apply(run.executor, windows);
        FAIL() << "no error raised";
    } catch (const SysError& error) {
        const auto* launcherError = dynamic_cast<const JpErrorBase*>(&error);
        ASSERT_NE(launcherError, nullptr);
        const std::string expected = "GetMessage() failed. System error [" +
                                     std::to_string(ERROR_INVALID_WINDOW_HANDLE) + "]";
        EXPECT_EQ(std::string(launcherError->plainMessage()).rfind(expected, 0), 0u)
            << error.what();
    }
    // The worker was done with the child before the error left the wait.
    EXPECT_TRUE(run.childEnded());
    ASSERT_EQ(madeWindows.size(), 1u);
    EXPECT_FALSE(IsWindow(madeWindows[0]));
    // A quit message left behind would close the message box of the failure.
    EXPECT_FALSE(quitPending());
}

} // namespace
