// WinRestartWindowWatch.cpp - the event hook that sees the restarted launcher's
// own windows (only Win32 specific code).
#include "WinRestartWindowWatch.h"

#include <atomic>
#include <memory>

#include "WinHeaders.h"

namespace {

// The hook's callback has no context of its own.
std::function<void()>* shownCallback = nullptr;
std::atomic<bool> shown{false};

// The Java runtime's splash screen is shown before the main class is loaded; it
// says nothing about the application, nor does an input method's window.
bool countsAsTheApplicationsWindow(HWND window) {
    if (GetAncestor(window, GA_PARENT) != GetDesktopWindow()) {
        return false;
    }
    if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0) {
        return false;
    }
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    return lstrcmpW(className, L"JavaSplash") != 0 && lstrcmpW(className, L"IME") != 0;
}

void CALLBACK onShow(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (object != OBJID_WINDOW || child != CHILDID_SELF || !window || shown ||
        !countsAsTheApplicationsWindow(window)) {
        return;
    }
    if (!shown.exchange(true)) {
        (*shownCallback)();
    }
}

} // namespace

bool ShownWindowWatch::start(std::function<void()> onShown) {
    if (shownCallback || !onShown) {
        return false;
    }
    shownCallback = new std::function<void()>(std::move(onShown));
    // In context, for this process only: the hook's code is this executable's.
    return SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, GetModuleHandleW(nullptr), &onShow,
                           GetCurrentProcessId(), 0, WINEVENT_INCONTEXT) != nullptr;
}
