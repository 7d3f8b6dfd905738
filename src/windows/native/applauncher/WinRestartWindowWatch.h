// WinRestartWindowWatch.h - whether the restarted launcher's process showed a
// top-level window: a process that showed one ran its application (only Win32
// specific code).
#pragma once

#include <functional>

// An in-context event hook for this process's own windows: the system calls it
// in the thread that shows a window, before that thread goes on, so that a
// process that shows a window and ends at once has still been seen. (The waiting
// launcher cannot watch the child's windows itself under Wine, which delivers no
// event of one process to another.) The first top-level window shown that is not
// a splash screen, an input method's or a tool window calls `onShown`, once.
// One watch per process; it lives until the process ends.
class ShownWindowWatch {
public:
    // Starts the watch; false when it cannot be made (the windows then go unseen).
    static bool start(std::function<void()> onShown);
};
