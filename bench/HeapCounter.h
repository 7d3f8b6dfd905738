// HeapCounter.h - the peak of the C++ heap over a stretch of a benchmark.
#pragma once

#include <cstddef>

namespace bench {

// From its making on: how far the heap held by the program rose above what it
// held then, and how many blocks were allocated.
class HeapPeak {
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    std::size_t peakAbove() const;
    std::size_t blocks() const;

private:
    std::size_t startBytes;
    std::size_t startBlocks;
    std::size_t savedPeak;
};

} // namespace bench
