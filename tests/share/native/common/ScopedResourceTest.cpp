// Tests of the resource owner template over a resource that counts its closes,
// and of the heap block owner.
#include "ScopedResource.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A resource numbered from 0; -1 is "none". Each close is recorded, so a test
// sees which values were closed and how often.
std::vector<int> closed;

// The traits through which the owner learns what "none" is, which values need closing and how to
// close one. close() appends to the shared record, so the record's order is the order of the
// closes, and a value closed twice would appear in it twice.
struct CountedTraits {
    using Value = int;
    static constexpr Value invalid() noexcept { return -1; }
    static constexpr bool isValid(Value value) noexcept { return value >= 0; }
    static void close(Value value) noexcept { closed.push_back(value); }
};

using Counted = ScopedResource<CountedTraits>;

class ScopedResourceTest : public testing::Test {
protected:
    // The record outlives each test, and owners still in scope at the end of a test add to it
    // after the last check. ResetWithTheHeldValueKeepsItOpen leaves a 3 behind in this way, which
    // the next test must not see.
    void SetUp() override { closed.clear(); }
};

TEST_F(ScopedResourceTest, EmptyOwnerHoldsTheInvalidValueAndClosesNothing) {
    {
        const Counted owner;
        EXPECT_EQ(owner.get(), -1);
        EXPECT_FALSE(owner.isValid());
        EXPECT_FALSE(owner);
        const Counted invalid(-1);
        EXPECT_FALSE(invalid);
    }
    // The check stands outside the inner block because the owners' destructors run at its closing
    // brace.
    EXPECT_TRUE(closed.empty());
}

TEST_F(ScopedResourceTest, DestructionClosesOnce) {
    {
        const Counted owner(7);
        EXPECT_TRUE(owner);
        EXPECT_EQ(owner.get(), 7);
        EXPECT_TRUE(closed.empty());
    }
    // With braces around an int this is a vector with the one element 7, not seven zeros.
    EXPECT_EQ(closed, std::vector<int>{7});
}

TEST_F(ScopedResourceTest, ResetClosesTheOldValueAndHoldsTheNewOne) {
    Counted owner(1);
    owner.reset(2);
    EXPECT_EQ(closed, std::vector<int>{1});
    EXPECT_EQ(owner.get(), 2);
    owner.reset();
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
    EXPECT_FALSE(owner);
}

TEST_F(ScopedResourceTest, ResetWithTheHeldValueKeepsItOpen) {
    Counted owner(3);
    // An owner that closed the old value without comparing would close 3 here and then hold a
    // value that is no longer open.
    owner.reset(3);
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(owner.get(), 3);
}

TEST_F(ScopedResourceTest, ReleaseGivesTheValueAwayWithoutClosingIt) {
    int released = -1;
    {
        Counted owner(4);
        released = owner.release();
        EXPECT_FALSE(owner);
    }
    EXPECT_EQ(released, 4);
    EXPECT_TRUE(closed.empty());
}

TEST_F(ScopedResourceTest, MovingHandsOwnershipOver) {
    Counted source(5);
    Counted moved(std::move(source));
    EXPECT_FALSE(source);
    EXPECT_EQ(moved.get(), 5);

    Counted target(6);
    target = std::move(moved);
    EXPECT_EQ(closed, std::vector<int>{6}); // the target's own value is closed
    EXPECT_FALSE(moved);
    EXPECT_EQ(target.get(), 5);
}

TEST_F(ScopedResourceTest, MoveAssignmentToItselfKeepsTheValue) {
    Counted owner(8);
    Counted& same = owner;
    // Going through a second name does the same as moving the owner into itself directly, which
    // compilers may warn about. The value must be neither closed nor lost.
    owner = std::move(same);
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(owner.get(), 8);
}

TEST(ScopedHeapBlock, HoldsTheBlockUntilReleased) {
    // Six bytes hold the five letters and the terminating zero, which the copy includes so that
    // the block can be compared as a C string.
    ScopedHeapBlock<char> block(static_cast<char*>(std::malloc(6)));
    ASSERT_TRUE(block);
    std::memcpy(block.get(), "bytes", 6);
    EXPECT_STREQ(block.get(), "bytes");
    char* const taken = block.release();
    EXPECT_FALSE(block);
    // Given away, the block is the taker's to free.
    const ScopedHeapBlock<char> taker(taken);
    EXPECT_STREQ(taker.get(), "bytes");
}

TEST(ScopedHeapBlock, NullHoldsNothing) {
    EXPECT_FALSE(ScopedHeapBlock<void>());
    EXPECT_FALSE(ScopedHeapBlock<void>(nullptr));
}

} // namespace
