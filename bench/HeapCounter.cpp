// HeapCounter.cpp - counts the heap that the benchmark program's C++ code holds,
// so that a benchmark can report the peak of its work beside its time. Replaces
// the global allocation functions of this program only.
#include "HeapCounter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

size_t heldBytes = 0;
size_t peakBytes = 0;
size_t blockCount = 0;

void* allocate(size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) {
        throw std::bad_alloc();
    }
    heldBytes += malloc_usable_size(block);
    ++blockCount;
    if (heldBytes > peakBytes) {
        peakBytes = heldBytes;
    }
    return block;
}

void release(void* block) noexcept {
    if (block) {
        heldBytes -= malloc_usable_size(block);
        std::free(block);
    }
}

} // namespace

void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, size_t) noexcept {
    release(block);
}
void operator delete[](void* block, size_t) noexcept {
    release(block);
}

namespace bench {

HeapPeak::HeapPeak() : startBytes(heldBytes), startBlocks(blockCount), savedPeak(peakBytes) {
    peakBytes = heldBytes;
}

size_t HeapPeak::peakAbove() const {
    return peakBytes - startBytes;
}

size_t HeapPeak::blocks() const {
    return blockCount - startBlocks;
}

HeapPeak::~HeapPeak() {
    if (savedPeak > peakBytes) {
        peakBytes = savedPeak;
    }
}

} // namespace bench
