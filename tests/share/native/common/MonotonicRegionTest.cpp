// Tests of the region that hands out blocks front to back, and of the heap
// functions over it that the shipped launchers use as operator new and delete.
#include "MonotonicRegion.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::size_t unit = MonotonicRegion::blockAlignment;

// A region over a buffer of the given number of alignment units, with one unit
// before and after it that the region must never hand out.
class MonotonicRegionTest : public ::testing::Test {
protected:
    void makeRegion(std::size_t units) {
        buffer.assign(units + 2, Unit{});
        region.emplace(first(), units * unit);
    }
    unsigned char* first() { return buffer[1].bytes; }

    std::optional<MonotonicRegion> region;

private:
    struct alignas(unit) Unit {
        unsigned char bytes[unit];
    };
    std::vector<Unit> buffer;
};

TEST_F(MonotonicRegionTest, HandsOutAlignedBlocksInOrderRoundedUpToTheAlignment) {
    makeRegion(16);
    struct Case {
        std::size_t bytes;
        std::size_t unitsTaken;
    };
    const Case cases[] = {{1, 1}, {unit - 1, 1}, {unit, 1}, {unit + 1, 2}, {0, 1}, {3 * unit, 3}};
    std::size_t expectedOffset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        void* block = region->allocate(c.bytes);
        ASSERT_EQ(block, first() + expectedOffset);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % unit, 0u);
        EXPECT_TRUE(region->owns(block));
        expectedOffset += c.unitsTaken * unit;
        EXPECT_EQ(region->used(), expectedOffset);
    }
}

TEST_F(MonotonicRegionTest, ARequestThatDoesNotFitGetsNullAndUsesNothing) {
    makeRegion(4);
    ASSERT_NE(region->allocate(2 * unit), nullptr);
    EXPECT_EQ(region->allocate(2 * unit + 1), nullptr);
    EXPECT_EQ(region->used(), 2 * unit);
    // What is left still serves smaller requests, up to the last byte.
    EXPECT_EQ(region->allocate(2 * unit), first() + 2 * unit);
    EXPECT_EQ(region->allocate(1), nullptr);
    EXPECT_EQ(region->used(), 4 * unit);
}

TEST_F(MonotonicRegionTest, SizesNearTheLimitOfSizeTDoNotWrapAround) {
    makeRegion(4);
    const std::size_t huge[] = {std::numeric_limits<std::size_t>::max(),
                                std::numeric_limits<std::size_t>::max() - unit + 2, 4 * unit + 1};
    for (const std::size_t bytes : huge) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(region->allocate(bytes), nullptr);
    }
    EXPECT_EQ(region->used(), 0u);
}

TEST_F(MonotonicRegionTest, OnlyTheMostRecentBlockGoesBackWithItsSize) {
    makeRegion(8);
    void* older = region->allocate(unit);
    void* newer = region->allocate(unit + 1);
    ASSERT_EQ(newer, first() + unit);
    // A block with a later one after it keeps its room.
    region->release(older, unit);
    EXPECT_EQ(region->used(), 3 * unit);
    // The most recent one gives back its rounded size, and the next request takes
    // its place; the one before it is then the most recent.
    region->release(newer, unit + 1);
    EXPECT_EQ(region->used(), unit);
    EXPECT_EQ(region->allocate(1), newer);
    region->release(newer, 1);
    region->release(older, unit);
    EXPECT_EQ(region->used(), 0u);
    // A zero-sized block took one unit and gives back one.
    void* empty = region->allocate(0);
    region->release(empty, 0);
    EXPECT_EQ(region->used(), 0u);
}

TEST_F(MonotonicRegionTest, OwnsExactlyItsOwnBytes) {
    makeRegion(4);
    EXPECT_TRUE(region->owns(first()));
    EXPECT_TRUE(region->owns(first() + 4 * unit - 1));
    EXPECT_FALSE(region->owns(first() + 4 * unit));
    EXPECT_FALSE(region->owns(first() - 1));
    EXPECT_FALSE(region->owns(nullptr));
    int onTheStack = 0;
    EXPECT_FALSE(region->owns(&onTheStack));
}

TEST_F(MonotonicRegionTest, ThreadsAllocatingAtOnceGetDisjointBlocks) {
    constexpr int threads = 8;
    constexpr int blocksEach = 200;
    makeRegion(threads * blocksEach);
    std::vector<std::vector<unsigned char*>> blocks(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t, &blocks] {
            for (int i = 0; i < blocksEach; ++i) {
                auto* block = static_cast<unsigned char*>(region->allocate(unit));
                if (block) {
                    std::memset(block, t + 1, unit);
                }
                blocks[t].push_back(block);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::set<unsigned char*> distinct;
    for (int t = 0; t < threads; ++t) {
        for (unsigned char* block : blocks[t]) {
            ASSERT_NE(block, nullptr);
            distinct.insert(block);
            // No other thread wrote into this thread's block.
            for (std::size_t i = 0; i < unit; ++i) {
                ASSERT_EQ(block[i], t + 1);
            }
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads * blocksEach));
    EXPECT_EQ(region->used(), threads * blocksEach * unit);
    EXPECT_EQ(region->allocate(1), nullptr);
}

TEST_F(MonotonicRegionTest, ThreadsReleasingAtOnceNeverShareALiveBlock) {
    // Each thread has a block of its own, takes and releases short-lived ones, and
    // checks that no other thread wrote into any block while it held it.
    constexpr int threads = 8;
    constexpr int rounds = 2000;
    // A brief block that another thread's block followed stays used, so the
    // region fills up in time; the kept blocks are taken before.
    makeRegion(threads * 4);
    std::vector<unsigned char*> kept(threads);
    for (int t = 0; t < threads; ++t) {
        kept[t] = static_cast<unsigned char*>(region->allocate(unit));
        std::memset(kept[t], t + 1, unit);
    }
    std::vector<int> corrupted(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t, &corrupted, &kept] {
            const auto mark = static_cast<unsigned char>(t + 1);
            for (int i = 0; i < rounds; ++i) {
                auto* brief = static_cast<unsigned char*>(region->allocate(2 * unit));
                if (!brief) {
                    continue;
                }
                std::memset(brief, mark, 2 * unit);
                for (std::size_t b = 0; b < 2 * unit; ++b) {
                    corrupted[t] += brief[b] != mark;
                }
                region->release(brief, 2 * unit);
            }
            for (std::size_t b = 0; b < unit; ++b) {
                corrupted[t] += kept[t][b] != mark;
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(corrupted[t], 0) << "thread " << t;
    }
    EXPECT_LE(region->used(), threads * 4 * unit);
}

TEST_F(MonotonicRegionTest, HeapFunctionsTakeTheRegionFirstAndTheHeapAfter) {
    makeRegion(2);
    void* fromRegion = allocateFromRegionOrHeap(*region, unit);
    EXPECT_EQ(fromRegion, first());
    void* fromHeap = allocateFromRegionOrHeap(*region, 2 * unit);
    ASSERT_NE(fromHeap, nullptr);
    EXPECT_FALSE(region->owns(fromHeap));
    // The heap block is whole and writable; releasing it returns it to the heap
    // (a sanitizer build would report a block released twice or never).
    std::memset(fromHeap, 0x5a, 2 * unit);
    releaseToRegionOrHeap(*region, fromHeap);
    // Without its size a block of the region stays taken; null is ignored.
    releaseToRegionOrHeap(*region, fromRegion);
    releaseToRegionOrHeap(*region, nullptr);
    releaseToRegionOrHeap(*region, nullptr, unit);
    EXPECT_EQ(region->used(), unit);
    // With its size, the most recent goes back; a heap block given with its size
    // goes back to the heap.
    releaseToRegionOrHeap(*region, fromRegion, unit);
    EXPECT_EQ(region->used(), 0u);
    void* sizedFromHeap = allocateFromRegionOrHeap(*region, 3 * unit);
    ASSERT_FALSE(region->owns(sizedFromHeap));
    releaseToRegionOrHeap(*region, sizedFromHeap, 3 * unit);
    EXPECT_EQ(allocateFromRegionOrHeap(*region, unit), first());
}

} // namespace
