// Tests of what the Windows handle owners add to the owner template (whose own
// tests are ScopedResourceTest.cpp): INVALID_HANDLE_VALUE as a second "none" of
// kernel handles, and, for each kind of handle, that the owner closes it (the
// checks of OwnerKindChecks.h) and that closing leaves the thread's last error
// alone.
#include "WinScopedHandle.h"

#include <gtest/gtest.h>

#include "JvmTestSupport.h"
#include "OwnerKindChecks.h"
#include "WinMessageWindow.h"

namespace {

HANDLE newEvent() {
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(event, nullptr);
    return event;
}

bool isOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// Windows functions return either null or INVALID_HANDLE_VALUE on failure.
TEST(ScopedHandle, NullAndInvalidHandleValueHoldNothing) {
    EXPECT_FALSE(ScopedHandle().isValid());
    EXPECT_FALSE(ScopedHandle(nullptr).isValid());
    EXPECT_FALSE(ScopedHandle(INVALID_HANDLE_VALUE));
    EXPECT_TRUE(ScopedHandle(newEvent()));
}

TEST(ScopedHandle, ResetToInvalidHandleValueClosesTheHeldHandle) {
    const HANDLE event = newEvent();
    ScopedHandle owner(event);
    owner.reset(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(isOpen(event));
    EXPECT_FALSE(owner);
}

// The kinds of handle the owners are tested with: how to make one, whether it is
// still open, and how to close one without an owner. Nothing may make a handle of
// the kind between making a stale value and using it, or the value could be given
// out again.
struct KernelHandleKind {
    using Owner = ScopedHandle;
    static constexpr const char* name = "kernel handle";
    static HANDLE make() { return newEvent(); }
    static bool isOpen(HANDLE handle) { return ::isOpen(handle); }
    static bool closeDirectly(HANDLE handle) { return CloseHandle(handle) != FALSE; }
};

// The stand-in Java launcher library, which nothing else in the test loads.
struct ModuleKind {
    using Owner = ScopedModule;
    static constexpr const char* name = "module";
    static HMODULE make() {
        const HMODULE module = LoadLibraryW(test::standinJli().c_str());
        EXPECT_NE(module, nullptr) << "error " << GetLastError();
        return module;
    }
    static bool isOpen(HMODULE) { return test::isLibraryLoaded(test::standinJli()); }
    static bool closeDirectly(HMODULE module) { return FreeLibrary(module) != FALSE; }
};

// A message-only window of this thread.
HWND newMessageWindow() {
    return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

struct WindowKind {
    using Owner = ScopedWindow;
    static constexpr const char* name = "window";
    static HWND make() {
        const HWND window = test::patientlyMadeMessageWindow(&newMessageWindow);
        EXPECT_NE(window, nullptr) << "no message window, error " << GetLastError();
        return window;
    }
    static bool isOpen(HWND window) { return IsWindow(window) != FALSE; }
    static bool closeDirectly(HWND window) { return DestroyWindow(window) != FALSE; }
};

// The error codes a test leaves pending before an owner closes a stale value.
// No close of a stale value sets either of them.
constexpr DWORD pendingAtDestruction = ERROR_FILE_NOT_FOUND;
constexpr DWORD pendingAtReset = ERROR_PATH_NOT_FOUND;

// A value that no longer names anything: closing it fails.
template <class Kind> typename Kind::Owner::Value staleValue() {
    const auto stale = Kind::make();
    EXPECT_TRUE(Kind::closeDirectly(stale));
    return stale;
}

// Shows that the tests below can fail: the close of a stale value sets an error
// code of its own, neither of the pending ones.
template <class Kind> void expectStaleCloseSetsItsOwnError() {
    SCOPED_TRACE(Kind::name);
    const auto stale = staleValue<Kind>();
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Kind::closeDirectly(stale));
    const DWORD error = GetLastError();
    EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(error, pendingAtDestruction);
    EXPECT_NE(error, pendingAtReset);
}

template <class Kind> void expectDestructionKeepsThePendingError() {
    SCOPED_TRACE(Kind::name);
    {
        const typename Kind::Owner owner(staleValue<Kind>());
        SetLastError(pendingAtDestruction);
    }
    EXPECT_EQ(GetLastError(), pendingAtDestruction);
}

template <class Kind> void expectResetKeepsThePendingError() {
    SCOPED_TRACE(Kind::name);
    typename Kind::Owner owner(staleValue<Kind>());
    SetLastError(pendingAtReset);
    owner.reset();
    EXPECT_EQ(GetLastError(), pendingAtReset);
    EXPECT_FALSE(owner);
}

TEST(WinHandleOwners, DestructionClosesEachKind) {
    test::expectDestructionCloses<KernelHandleKind>();
    test::expectDestructionCloses<ModuleKind>();
    test::expectDestructionCloses<WindowKind>();
}

TEST(WinHandleOwners, ReleaseLeavesEachKindOpen) {
    test::expectReleaseLeavesItOpen<KernelHandleKind>();
    test::expectReleaseLeavesItOpen<ModuleKind>();
    test::expectReleaseLeavesItOpen<WindowKind>();
}

TEST(WinHandleOwners, ClosingAStaleValueOfEachKindSetsAnErrorOfItsOwn) {
    expectStaleCloseSetsItsOwnError<KernelHandleKind>();
    expectStaleCloseSetsItsOwnError<ModuleKind>();
    expectStaleCloseSetsItsOwnError<WindowKind>();
}

TEST(WinHandleOwners, DestructionKeepsThePendingLastErrorForEachKind) {
    expectDestructionKeepsThePendingError<KernelHandleKind>();
    expectDestructionKeepsThePendingError<ModuleKind>();
    expectDestructionKeepsThePendingError<WindowKind>();
}

TEST(WinHandleOwners, ResetKeepsThePendingLastErrorForEachKind) {
    expectResetKeepsThePendingError<KernelHandleKind>();
    expectResetKeepsThePendingError<ModuleKind>();
    expectResetKeepsThePendingError<WindowKind>();
}

} // namespace
