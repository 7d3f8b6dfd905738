// WinRestartConsoleEvents.cpp - the console handler and the shutdown order of the
// waiting launcher (only Win32 specific code).
#include "WinRestartConsoleEvents.h"

#include "ErrorHandling.h"
#include "Log.h"

namespace ConsoleEvents {

namespace {

// How long Windows lets a handler routine run before it ends the process
// (HandlerRoutine callback function, Win32 console documentation: "5 seconds
// for CTRL_CLOSE_EVENT, and 20 seconds for CTRL_LOGOFF_EVENT or
// CTRL_SHUTDOWN_EVENT"). Waiting longer would gain nothing.
constexpr DWORD closeEventLimitMs = 5000;
constexpr DWORD sessionEventLimitMs = 20000;

// Below the 0x280 that every process starts with, inside the range Windows
// leaves to applications that want to be ended last (0x100 to 0x1FF): Windows
// ends processes of higher levels first, so the application, still at the
// default, is ended before the launcher whose job would kill it.
constexpr DWORD lastApplicationShutdownLevel = 0x100;

// Left open on purpose until the process ends: a handler may run to the very
// end of it, after the waiting code has closed its own handle of the child.
HANDLE waitedChild = nullptr;

// The launcher's own end follows the child's at once (the waiting thread takes
// the exit code and ends the process with it), and ends this thread too. Until
// then the handler must not return: Windows would end the process at once, with
// an exit code of its own instead of the child's.
void holdUntilChildEnds(DWORD limitMs) {
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    WaitForSingleObject(waitedChild, limitMs);
    const ULONGLONG now = GetTickCount64();
    if (now < deadline) {
        Sleep(static_cast<DWORD>(deadline - now));
    }
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // Handled: the default handler would end this process, and the job the
        // child with it. The child got the same event from the console.
        return TRUE;
    case CTRL_CLOSE_EVENT:
        holdUntilChildEnds(closeEventLimitMs);
        return TRUE;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Windows sends these to processes that have not loaded user32 (services
        // and plain console programs); they are held back all the same.
        holdUntilChildEnds(sessionEventLimitMs);
        return TRUE;
    default:
        return FALSE;
    }
}

void keepChildHandle(HANDLE child) {
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), child, GetCurrentProcess(), &own, SYNCHRONIZE, FALSE,
                         0)) {
        JP_THROW_SYS_CALL_FAILED(DuplicateHandle);
    }
    waitedChild = own;
}

// A courtesy to the application: without it the launcher still works, only the
// order at the end of a session is left to chance.
void askToBeEndedAfterTheApplication() {
    if (!SetProcessShutdownParameters(lastApplicationShutdownLevel, SHUTDOWN_NORETRY)) {
        const SysError error(WideString(L"SetProcessShutdownParameters() failed"),
                             systemFunctionAddress(SetProcessShutdownParameters),
                             SysError::lastErrorCode());
        LOG_WARNING(tstrings::decodeUtf8(combineMessages(
            error.what(),
            "At the end of a session the application may be ended with the launcher")));
        return;
    }
    static_assert(lastApplicationShutdownLevel == 0x100, "the record names the level");
    LOG_TRACE(L"SetProcessShutdownParameters(0x100, SHUTDOWN_NORETRY)");
}

} // namespace

void outliveChild(HANDLE child) {
    keepChildHandle(child);
    // In place of the ignore flag of SetConsoleCtrlHandler(NULL, TRUE): that one
    // covers Ctrl+C alone, and every other event would end this process at once.
    if (!SetConsoleCtrlHandler(&onConsoleEvent, TRUE)) {
        JP_THROW_SYS_CALL_FAILED(SetConsoleCtrlHandler);
    }
    askToBeEndedAfterTheApplication();
}

} // namespace ConsoleEvents
