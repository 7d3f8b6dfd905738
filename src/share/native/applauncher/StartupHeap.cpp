// StartupHeap.cpp - the shipped launchers' operator new and delete: the blocks of
// a start come from a region in the program's own static storage, and only what
// goes beyond it from the C library's heap.
//
// A start makes some 160 heap blocks of about 16 KB in all (paths, names,
// configuration values, the JVM's arguments), nearly all of them small and
// short-lived; through the C library's allocator they cost a sixth of the
// launcher's instructions. Taken from the region, an allocation is one addition
// and a release nothing. The region is not reused: a launcher that makes more
// (a configuration of thousands of values) goes on with the heap once the
// region is used up, so its memory stays bounded by the region's size. The most
// recent block goes back to the region when it is released with its size, as the
// containers release theirs: a text made and dropped at once takes no room. Nothing
// outside the launcher's own code gets these blocks: the functions are not
// exported, and the runtime's libraries use their own C++ runtime.
//
// Linked into the launchers only (cmake/Sources.cmake), not into a sanitizer
// build, whose heap checks need every block to come from its own allocator.
// The aligned forms stay the C++ runtime's: they never take a block of the region.
#include <cstddef>
#include <new>

#include "MonotonicRegion.h"
#include "StartupRegion.h"

namespace {

MonotonicRegion startupRegion(startupRegionStorage, startupRegionSize);

} // namespace

void* operator new(std::size_t bytes) {
    return allocateFromRegionOrHeap(startupRegion, bytes);
}

void* operator new[](std::size_t bytes) {
    return allocateFromRegionOrHeap(startupRegion, bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocateFromRegionOrHeap(startupRegion, bytes);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
    return operator new(bytes, tag);
}

void operator delete(void* block) noexcept {
    releaseToRegionOrHeap(startupRegion, block);
}

void operator delete[](void* block) noexcept {
    releaseToRegionOrHeap(startupRegion, block);
}

void operator delete(void* block, std::size_t bytes) noexcept {
    releaseToRegionOrHeap(startupRegion, block, bytes);
}

void operator delete[](void* block, std::size_t bytes) noexcept {
    releaseToRegionOrHeap(startupRegion, block, bytes);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    releaseToRegionOrHeap(startupRegion, block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    releaseToRegionOrHeap(startupRegion, block);
}
