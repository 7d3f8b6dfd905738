// Tests of the Linux handle owners: for each kind of handle, that the owner
// closes it, and that closing a descriptor leaves errno alone.
#include "LinuxScopedHandle.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "JvmTestSupport.h"
#include "OwnerKindChecks.h"

namespace {

struct DescriptorKind {
    using Owner = ScopedDescriptor;
    static constexpr const char* name = "descriptor";
    static int make() {
        const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(descriptor, 0) << "errno " << errno;
        return descriptor;
    }
    static bool isOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }
    static bool closeDirectly(int descriptor) { return close(descriptor) == 0; }
};

// The stand-in Java launcher library, which nothing else in the test loads.
struct LibraryKind {
    using Owner = ScopedLibrary;
    static constexpr const char* name = "library";
    static void* make() {
        void* const library = dlopen(tstrings::encodeAnsi(test::standinJli()).c_str(), RTLD_NOW);
        EXPECT_NE(library, nullptr) << dlerror();
        return library;
    }
    static bool isOpen(void*) { return test::isLibraryLoaded(test::standinJli()); }
    static bool closeDirectly(void* library) { return dlclose(library) == 0; }
};

TEST(LinuxHandleOwners, DestructionClosesEachKind) {
    test::expectDestructionCloses<DescriptorKind>();
    test::expectDestructionCloses<LibraryKind>();
}

TEST(LinuxHandleOwners, ReleaseLeavesEachKindOpen) {
    test::expectReleaseLeavesItOpen<DescriptorKind>();
    test::expectReleaseLeavesItOpen<LibraryKind>();
}

// A descriptor number that no longer names anything: close fails on it with
// EBADF. dlclose has no such safe failure, so the library kind is not in this
// table. Nothing may open a descriptor between making the stale number and
// using it, or the number could be given out again.
int staleDescriptor() {
    const int stale = DescriptorKind::make();
    EXPECT_EQ(close(stale), 0);
    return stale;
}

TEST(ScopedDescriptor, ClosingAStaleDescriptorFailsWithItsOwnErrorCode) {
    const int stale = staleDescriptor();
    errno = 0;
    EXPECT_EQ(close(stale), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(ScopedDescriptor, DestructionKeepsThePendingErrno) {
    {
        const ScopedDescriptor owner(staleDescriptor());
        errno = ENOENT;
    }
    EXPECT_EQ(errno, ENOENT);
}

TEST(ScopedDescriptor, ResetKeepsThePendingErrno) {
    ScopedDescriptor owner(staleDescriptor());
    errno = EACCES;
    owner.reset();
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(owner);
}

TEST(ScopedDescriptor, NegativeValuesHoldNothing) {
    EXPECT_FALSE(ScopedDescriptor());
    EXPECT_FALSE(ScopedDescriptor(-1));
    EXPECT_EQ(ScopedDescriptor().get(), -1);
}

} // namespace
