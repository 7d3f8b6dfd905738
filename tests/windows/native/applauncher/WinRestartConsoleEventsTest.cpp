// Tests of the waiting launcher's console handler and shutdown order, run in the
// test program's own process: each case is a process of its own. The console
// events come as Windows sends them, through a thread at kernelbase!CtrlRoutine
// with the event number.
#include "WinRestartConsoleEvents.h"

#include <vector>

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "WinScopedHandle.h"

namespace {

// A handle of this process, standing in for the child: the handler waits for it
// only on the events that end the process.
ScopedHandle ownProcess() {
    HANDLE process = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &process,
                    SYNCHRONIZE, FALSE, 0);
    return ScopedHandle(process);
}

// Runs the process's console handlers for the event as the console does; the
// thread's exit code, CtrlRoutine's result.
DWORD runCtrlRoutine(DWORD event) {
    // Through a data pointer: FARPROC takes no argument.
    const auto ctrlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    EXPECT_NE(ctrlRoutine, nullptr);
    if (!ctrlRoutine) {
        return 0;
    }
    const ScopedHandle thread(CreateThread(nullptr, 0, ctrlRoutine,
                                           reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)),
                                           0, nullptr));
    EXPECT_TRUE(thread);
    EXPECT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread.get(), &code);
    return code;
}

// The events that got past the handlers installed after this one's.
std::vector<DWORD> passedEvents;

BOOL WINAPI recordPassedEvent(DWORD event) {
    passedEvents.push_back(event);
    return TRUE;
}

// An event that got past the launcher's handler would reach the default one,
// which ends the process; the handler installed before it stops it first.
TEST(ConsoleEvents, CtrlCAndCtrlBreakLeaveTheWaitingProcessRunning) {
    ASSERT_TRUE(SetConsoleCtrlHandler(&recordPassedEvent, TRUE));
    const ScopedHandle child = ownProcess();
    ConsoleEvents::outliveChild(child.get());
    EXPECT_EQ(runCtrlRoutine(CTRL_C_EVENT), 1u);
    EXPECT_EQ(runCtrlRoutine(CTRL_BREAK_EVENT), 1u);
    EXPECT_EQ(passedEvents, std::vector<DWORD>{});
}

TEST(ConsoleEvents, WaitingProcessAsksToBeEndedAfterTheApplication) {
    const ScopedHandle child = ownProcess();
    ConsoleEvents::outliveChild(child.get());
    DWORD level = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetProcessShutdownParameters(&level, &flags));
    // Every process, the application among them, starts at 0x280.
    EXPECT_EQ(level, 0x100u);
    EXPECT_EQ(flags, static_cast<DWORD>(SHUTDOWN_NORETRY));
}

TEST(ConsoleEvents, ChildThatCannotBeWaitedForIsRefused) {
    try {
        ConsoleEvents::outliveChild(nullptr);
        FAIL() << "no error raised";
    } catch (const SysError& error) {
        const auto* launcherError = dynamic_cast<const JpErrorBase*>(&error);
        ASSERT_NE(launcherError, nullptr);
        const std::string expected =
            "DuplicateHandle() failed. System error [" + std::to_string(ERROR_INVALID_HANDLE) + "]";
        EXPECT_EQ(std::string(launcherError->plainMessage()).rfind(expected, 0), 0u)
            << error.what();
    }
    // Nothing was changed.
    DWORD level = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetProcessShutdownParameters(&level, &flags));
    EXPECT_EQ(level, 0x280u);
}

} // namespace
