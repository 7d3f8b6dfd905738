// WinRestartWindowWatch.h - whether the restarted launcher showed a top-level
// window: a child that showed one ran its application (only Win32 specific code).
#pragma once

#include "WinHeaders.h"

// An out-of-context event hook on the thread that makes it, which must pump
// messages while the child runs (the waiting launcher's message loop does): the
// system calls it from there for every window shown in any other process. One
// watch at a time. A hook that cannot be made leaves the watch blind: it then
// never sees a window.
class ShownWindowWatch {
public:
    ShownWindowWatch();
    ~ShownWindowWatch();
    ShownWindowWatch(const ShownWindowWatch&) = delete;
    ShownWindowWatch& operator=(const ShownWindowWatch&) = delete;

    // The process whose windows count; from any thread, before it runs.
    void watchProcess(DWORD processId);
    // True once that process showed a top-level window other than a splash
    // screen or a tool window.
    bool windowShown() const;

private:
    HWINEVENTHOOK hook;
};
