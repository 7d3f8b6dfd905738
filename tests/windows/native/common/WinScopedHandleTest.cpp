// Tests of the Windows handle owners: when the kernel handle owner closes and
// what it gives away, and, for each kind of handle, that the owner closes it and
// that closing leaves the thread's last error alone.
#include "WinScopedHandle.h"

#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "JvmTestSupport.h"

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

// The kinds of handle the owners are tested with: how to make one, whether it is
// still open, and a stale value, one that no longer names anything, so that
// closing it fails and sets an error code of its own. Nothing may make a handle
// of the kind between making a stale value and using it, or the value could be
// given out again.
struct KernelHandleKind {
    using Owner = ScopedHandle;
    static constexpr DWORD staleCloseError = ERROR_INVALID_HANDLE;
    static HANDLE make() { return newEvent(); }
    static bool isOpen(HANDLE handle) { return ::isOpen(handle); }
    static BOOL closeDirectly(HANDLE handle) { return CloseHandle(handle); }
};

// The stand-in Java launcher library, which nothing else in the test loads.
struct ModuleKind {
    using Owner = ScopedModule;
    static constexpr DWORD staleCloseError = ERROR_MOD_NOT_FOUND;
    static HMODULE make() {
        const HMODULE module = LoadLibraryW(test::standinJli().c_str());
        EXPECT_NE(module, nullptr) << "error " << GetLastError();
        return module;
    }
    static bool isOpen(HMODULE) { return test::isLibraryLoaded(test::standinJli()); }
    static BOOL closeDirectly(HMODULE module) { return FreeLibrary(module); }
};

// A message-only window of this thread. Under Wine the first window of a process
// now and then fails while Wine's desktop starts: the window is asked for up to
// three times.
struct WindowKind {
    using Owner = ScopedWindow;
    static constexpr DWORD staleCloseError = ERROR_INVALID_WINDOW_HANDLE;
    static HWND make() {
        HWND window = nullptr;
        for (int attempt = 0; attempt < 3 && !window; ++attempt) {
            if (attempt > 0) {
                Sleep(100);
            }
            window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        }
        EXPECT_NE(window, nullptr) << "no message window, error " << GetLastError();
        return window;
    }
    static bool isOpen(HWND window) { return IsWindow(window) != FALSE; }
    static BOOL closeDirectly(HWND window) { return DestroyWindow(window); }
};

template <class Kind> class WinHandleOwner : public testing::Test {
protected:
    using Owner = typename Kind::Owner;
    using Value = typename Owner::Value;

    static Value staleValue() {
        const Value stale = Kind::make();
        EXPECT_TRUE(Kind::closeDirectly(stale));
        return stale;
    }
};

struct KindNames {
    template <class Kind> static std::string GetName(int) {
        if (std::is_same<Kind, KernelHandleKind>::value) {
            return "KernelHandle";
        }
        return std::is_same<Kind, ModuleKind>::value ? "Module" : "Window";
    }
};

using HandleKinds = testing::Types<KernelHandleKind, ModuleKind, WindowKind>;
TYPED_TEST_SUITE(WinHandleOwner, HandleKinds, KindNames);

TYPED_TEST(WinHandleOwner, DestructionCloses) {
    const auto value = TypeParam::make();
    ASSERT_TRUE(TypeParam::isOpen(value));
    {
        const typename TypeParam::Owner owner(value);
        EXPECT_TRUE(owner);
        EXPECT_TRUE(TypeParam::isOpen(value));
    }
    EXPECT_FALSE(TypeParam::isOpen(value));
}

TYPED_TEST(WinHandleOwner, ReleaseLeavesTheHandleOpen) {
    typename TypeParam::Owner owner(TypeParam::make());
    ASSERT_TRUE(owner);
    const auto released = owner.release();
    EXPECT_FALSE(owner);
    EXPECT_TRUE(TypeParam::isOpen(released));
    EXPECT_TRUE(TypeParam::closeDirectly(released));
}

TYPED_TEST(WinHandleOwner, ClosingAStaleValueFailsWithItsOwnErrorCode) {
    const auto stale = TestFixture::staleValue();
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(TypeParam::closeDirectly(stale));
    EXPECT_EQ(GetLastError(), TypeParam::staleCloseError);
}

TYPED_TEST(WinHandleOwner, DestructionKeepsThePendingLastError) {
    {
        const typename TypeParam::Owner owner(TestFixture::staleValue());
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TYPED_TEST(WinHandleOwner, ResetKeepsThePendingLastError) {
    typename TypeParam::Owner owner(TestFixture::staleValue());
    SetLastError(ERROR_ACCESS_DENIED);
    owner.reset();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(owner);
}

} // namespace
