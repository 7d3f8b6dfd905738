// MonotonicRegion.h - a fixed buffer handed out front to back, block after block,
// and the heap functions that take their blocks from one before the C library's
// heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// Hands out blocks of a buffer in order and takes back only the last one: an
// allocation is an addition, a release of the most recent block a subtraction and
// of any other nothing. Made for the many small, short-lived blocks of one start,
// which would otherwise each cost a trip through the C library's allocator; a text
// made and dropped at once, as most are, leaves its room to the next. A request
// that the rest of the buffer cannot hold gets null and uses up nothing, so later
// smaller ones still fit. Any thread may allocate and release. Constant-initialised:
// usable before any constructor has run.
class MonotonicRegion {
public:
    // The alignment of every block, that of operator new.
    static constexpr std::size_t blockAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    // `buffer` must be aligned to blockAlignment and outlive the region.
    constexpr MonotonicRegion(unsigned char* buffer, std::size_t size) noexcept
        : begin(buffer), capacity(size) {}
    MonotonicRegion(const MonotonicRegion&) = delete;
    MonotonicRegion& operator=(const MonotonicRegion&) = delete;

    // A block of at least `bytes` bytes (distinct even for 0), or null.
    void* allocate(std::size_t bytes) noexcept {
        if (bytes > capacity) {
            return nullptr;
        }
        const std::size_t rounded = roundedSize(bytes);
        std::size_t at = next.load(std::memory_order_relaxed);
        do {
            if (rounded > capacity - at) {
                return nullptr;
            }
        } while (!next.compare_exchange_weak(at, at + rounded, std::memory_order_relaxed));
        return begin + at;
    }

    // Takes back a block of this region that was allocated with `bytes`, if no block
    // has been handed out after it; otherwise its room stays used.
    void release(void* block, std::size_t bytes) noexcept {
        const auto at = static_cast<std::size_t>(static_cast<unsigned char*>(block) - begin);
        std::size_t end = at + roundedSize(bytes);
        next.compare_exchange_strong(end, at, std::memory_order_relaxed);
    }

    bool owns(const void* block) const noexcept {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        const auto first = reinterpret_cast<std::uintptr_t>(begin);
        return address >= first && address - first < capacity;
    }

    // The bytes handed out and not taken back, rounding included.
    std::size_t used() const noexcept { return next.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t roundedSize(std::size_t bytes) noexcept {
        return bytes == 0 ? blockAlignment : (bytes + blockAlignment - 1) & ~(blockAlignment - 1);
    }

    unsigned char* const begin;
    const std::size_t capacity;
    std::atomic<std::size_t> next{0};
};

inline void* allocateFromRegionOrHeap(MonotonicRegion& region, std::size_t bytes) {
    if (void* block = region.allocate(bytes)) {
        return block;
    }
    for (;;) {
        if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler) {
            throw std::bad_alloc();
        }
        handler();
    }
}

// operator delete's counterparts: a block of the heap goes back to it; one of the
// region goes back to the region when its size is known and it is the most recent,
// and otherwise stays where it is.
inline void releaseToRegionOrHeap(MonotonicRegion& region, void* block,
                                  std::size_t bytes) noexcept {
    if (!block) {
        return;
    }
    if (region.owns(block)) {
        region.release(block, bytes);
    } else {
        std::free(block);
    }
}

inline void releaseToRegionOrHeap(MonotonicRegion& region, void* block) noexcept {
    if (block && !region.owns(block)) {
        std::free(block);
    }
}
