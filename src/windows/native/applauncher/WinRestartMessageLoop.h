// WinRestartMessageLoop.h - waiting for the restarted child while the main
// thread keeps answering the window system (only Win32 specific code).
#pragma once

#include "WinHeaders.h"
#include "WinRestartExecutor.h"

namespace RunExecutorWithMsgLoop {

// The window-system calls of the wait, so that tests can make them fail.
struct WindowSystem {
    // A message-only window owned by the calling thread; null with the thread's
    // last error set when none can be made.
    HWND (*createMessageWindow)();
    BOOL(WINAPI* getMessage)(LPMSG message, HWND window, UINT first, UINT last);
};

// The calls of the system itself.
const WindowSystem& systemWindows();

// Starts the child, then waits for it on a worker thread while the calling thread
// pumps the messages of a message-only window, and returns the child's exit code.
// The window is made while the child starts. It is a courtesy to the system: when
// it or the worker cannot be made, a WARNING record says so and the child is
// waited for on the calling thread instead. A failure to start or wait for the
// child is raised on the calling thread.
int apply(Executor& executor, const WindowSystem& windows = systemWindows());

} // namespace RunExecutorWithMsgLoop
