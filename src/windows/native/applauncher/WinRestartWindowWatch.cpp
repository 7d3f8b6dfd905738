// WinRestartWindowWatch.cpp - the event hook that sees the restarted launcher's
// windows (only Win32 specific code).
#include "WinRestartWindowWatch.h"

#include <atomic>

#include "Log.h"

namespace {

// The hook's callback has no context of its own.
std::atomic<DWORD> watchedProcess{0};
std::atomic<bool> shown{false};

// The Java runtime's splash screen is shown before the main class is loaded; it
// says nothing about the application.
bool countsAsTheApplicationsWindow(HWND window) {
    if (GetAncestor(window, GA_PARENT) != GetDesktopWindow()) {
        return false;
    }
    if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0) {
        return false;
    }
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    return lstrcmpW(className, L"JavaSplash") != 0;
}

void CALLBACK onShow(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (object != OBJID_WINDOW || child != CHILDID_SELF || !window || shown) {
        return;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != 0 && processId == watchedProcess && countsAsTheApplicationsWindow(window)) {
        shown = true;
        LOG_TRACE(L"The restarted launcher showed a window");
    }
}

} // namespace

ShownWindowWatch::ShownWindowWatch()
    : hook(SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, &onShow, 0, 0,
                           WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS)) {
    watchedProcess = 0;
    shown = false;
    if (!hook) {
        LOG_WARNING(L"SetWinEventHook() failed: the restarted launcher's windows are not seen");
    }
}

ShownWindowWatch::~ShownWindowWatch() {
    if (hook) {
        UnhookWinEvent(hook);
    }
    watchedProcess = 0;
}

void ShownWindowWatch::watchProcess(DWORD processId) {
    watchedProcess = processId;
}

bool ShownWindowWatch::windowShown() const {
    return shown;
}
