// Tests of the kernel handle owner: when it closes, what it gives away, and that
// closing leaves the thread's last error alone.
#include "WinScopedHandle.h"

#include <gtest/gtest.h>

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

TEST(ScopedHandle, DestructionClosesTheHandle) {
    const HANDLE event = newEvent();
    {
        const ScopedHandle owner(event);
        EXPECT_TRUE(owner.isValid());
        EXPECT_EQ(owner.get(), event);
        EXPECT_TRUE(isOpen(event));
    }
    EXPECT_FALSE(isOpen(event));
}

TEST(ScopedHandle, ResetClosesTheOldHandleAndHoldsTheNewOne) {
    const HANDLE first = newEvent();
    const HANDLE second = newEvent();
    ScopedHandle owner(first);
    owner.reset(second);
    EXPECT_FALSE(isOpen(first));
    EXPECT_TRUE(isOpen(second));
    EXPECT_EQ(owner.get(), second);
    owner.reset();
    EXPECT_FALSE(isOpen(second));
    EXPECT_FALSE(owner.isValid());
}

TEST(ScopedHandle, ResetWithTheHeldHandleKeepsItOpen) {
    const HANDLE event = newEvent();
    ScopedHandle owner(event);
    owner.reset(event);
    EXPECT_TRUE(isOpen(event));
    EXPECT_EQ(owner.get(), event);
}

TEST(ScopedHandle, ReleaseGivesTheHandleAwayWithoutClosingIt) {
    const HANDLE event = newEvent();
    HANDLE released = nullptr;
    {
        ScopedHandle owner(event);
        released = owner.release();
        EXPECT_FALSE(owner.isValid());
        EXPECT_EQ(owner.get(), nullptr);
    }
    EXPECT_EQ(released, event);
    EXPECT_TRUE(isOpen(event));
    CloseHandle(event);
}

TEST(ScopedHandle, MovingHandsOwnershipOver) {
    const HANDLE first = newEvent();
    const HANDLE second = newEvent();
    ScopedHandle source(first);
    ScopedHandle moved(std::move(source));
    EXPECT_EQ(source.get(), nullptr);
    EXPECT_EQ(moved.get(), first);

    ScopedHandle target(second);
    target = std::move(moved);
    EXPECT_FALSE(isOpen(second)); // the target's own handle is closed
    EXPECT_EQ(moved.get(), nullptr);
    EXPECT_EQ(target.get(), first);
    EXPECT_TRUE(isOpen(first));
}

TEST(ScopedHandle, NullAndInvalidHandleValueHoldNothing) {
    EXPECT_FALSE(ScopedHandle().isValid());
    EXPECT_FALSE(ScopedHandle(nullptr).isValid());
    EXPECT_FALSE(ScopedHandle(INVALID_HANDLE_VALUE));
    EXPECT_TRUE(ScopedHandle(newEvent()));
}

// A handle value that no longer names anything: CloseHandle fails on it and sets
// its own error code, which the owner must not let through. Nothing may create a
// handle between making it and using it, or the value could be given out again.
HANDLE staleHandle() {
    const HANDLE stale = newEvent();
    EXPECT_TRUE(CloseHandle(stale));
    return stale;
}

TEST(ScopedHandle, ClosingAStaleHandleFailsWithItsOwnErrorCode) {
    const HANDLE stale = staleHandle();
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(stale));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ScopedHandle, DestructionKeepsThePendingLastError) {
    {
        const ScopedHandle owner(staleHandle());
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(ScopedHandle, ResetKeepsThePendingLastError) {
    const HANDLE next = newEvent();
    ScopedHandle owner(staleHandle());
    SetLastError(ERROR_ACCESS_DENIED);
    owner.reset(next);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(owner.get(), next);
}

} // namespace
