// WinRestartMessageLoop.cpp - the worker thread that runs the child and the
// message loop of the waiting thread (only Win32 specific code).
#include "WinRestartMessageLoop.h"

#include <exception>
#include <mutex>

#include "ErrorHandling.h"
#include "ErrorReporting.h"
#include "Log.h"
#include "WinScopedHandle.h"

namespace RunExecutorWithMsgLoop {

namespace {

HWND createStaticMessageWindow() {
    return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The wait for the running child, the exit code the worker stores, its failure
// and the handshake with the loop. The waiting thread reads them only after the
// worker has ended.
class ChildWait {
public:
    ChildWait(const Executor::WaitForChild& wait, HWND window) : wait(wait), window(window) {}

    static DWORD WINAPI run(void* self) {
        static_cast<ChildWait*>(self)->waitForChild();
        return 0;
    }

    // Called by the waiting thread when its loop ends for good: from now on the
    // worker posts nothing more.
    void stopPosting() {
        const std::lock_guard<std::mutex> lock(postGuard);
        loopLeft = true;
    }

    int storedExitCode() const { return exitCode; }

    void raiseFailure() const {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

private:
    void waitForChild() {
        try {
            exitCode = wait();
        } catch (...) {
            // A child that could not be waited for is a failed launch: the waiting
            // thread raises it again, so that the user sees it like any other
            // failure.
            failure = std::current_exception();
        }
        try {
            postQuit();
        } catch (const std::runtime_error& error) {
            endAfterFailedPost([&error] { reportException(JP_SOURCE_POSITION, error); });
        } catch (...) {
            endAfterFailedPost([] { reportUnknownException(JP_SOURCE_POSITION); });
        }
    }

    void postQuit() {
        const std::lock_guard<std::mutex> lock(postGuard);
        // WM_QUIT goes to the thread that owns the window, the waiting one.
        if (!loopLeft && !PostMessageW(window, WM_QUIT, 0, 0)) {
            JP_THROW_SYS_CALL_FAILED_ARGS(PostMessage, L"WM_QUIT");
        }
    }

    // Without WM_QUIT the waiting thread would wait for ever: the process ends.
    template <class Report> [[noreturn]] static void endAfterFailedPost(Report report) {
        try {
            report();
        } catch (...) {
            // Nothing is left to report with; the exit code still tells.
        }
        ExitProcess(1);
    }

    const Executor::WaitForChild& wait;
    const HWND window;
    int exitCode = 1;
    std::exception_ptr failure;
    std::mutex postGuard;
    bool loopLeft = false;
};

void pumpMessages(const WindowSystem& windows, HWND window) {
    MSG message;
    for (BOOL got = windows.getMessage(&message, window, 0, 0); got != 0;
         got = windows.getMessage(&message, window, 0, 0)) {
        if (got == -1) {
            JP_THROW_SYS_CALL_FAILED(GetMessage);
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void joinWorker(HANDLE thread) {
    if (WaitForSingleObject(thread, INFINITE) == WAIT_FAILED) {
        JP_THROW_SYS_CALL_FAILED(WaitForSingleObject);
    }
}

// A WM_QUIT that the worker posted after the loop had failed would close the
// message box of that failure at once.
void dropPendingQuit() {
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

template <class Function>
void warnNoMessageLoop(const wchar_t* failure, Function* function, SysError::ErrorCode code) {
    const SysError error{WideString(failure), systemFunctionAddress(function), code};
    LOG_WARNING(tstrings::decodeUtf8(
        combineMessages(error.what(), "The child is waited for without a message loop")));
}

int waitWithMessageLoop(const Executor::WaitForChild& waitForChild, const WindowSystem& windows,
                        HWND window) {
    ChildWait wait(waitForChild, window);
    ScopedHandle thread(CreateThread(nullptr, 0, &ChildWait::run, &wait, 0, nullptr));
    if (!thread) {
        // The child runs already: it is not left for want of the loop.
        warnNoMessageLoop(L"CreateThread() failed", CreateThread, SysError::lastErrorCode());
        return waitForChild();
    }
    try {
        pumpMessages(windows, window);
    } catch (...) {
        // The worker uses `wait`, the child's handles and the window: it must be
        // done with them before the error leaves this frame.
        wait.stopPosting();
        joinWorker(thread.get());
        dropPendingQuit();
        throw;
    }
    joinWorker(thread.get());
    LOG_TRACE(L"Executor worker thread terminated. Exit code="
              << static_cast<unsigned>(wait.storedExitCode()));
    thread.reset();
    wait.raiseFailure();
    return wait.storedExitCode();
}

} // namespace

const WindowSystem& systemWindows() {
    static const WindowSystem windows{&createStaticMessageWindow, &GetMessageW};
    return windows;
}

int apply(Executor& executor, const WindowSystem& windows) {
    // The child first: making the first window of a process loads the window
    // system's libraries and may wait for the desktop, which takes about as long as
    // the child's own start; the two overlap this way.
    return executor.execAndWaitForExit([&windows](const Executor::WaitForChild& waitForChild) {
        const ScopedWindow window(windows.createMessageWindow());
        if (!window) {
            warnNoMessageLoop(L"CreateWindowEx() failed", CreateWindowExW,
                              SysError::lastErrorCode());
            return waitForChild();
        }
        return waitWithMessageLoop(waitForChild, windows, window.get());
    });
}

} // namespace RunExecutorWithMsgLoop
