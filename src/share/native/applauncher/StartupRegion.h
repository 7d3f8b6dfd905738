// StartupRegion.h - the storage that the shipped launchers' operator new hands its
// blocks out of (StartupHeap.cpp). Each platform defines it where its linker places
// it best (LinuxStartupRegion.cpp, WinStartupRegion.cpp).
#pragma once

#include <cstddef>

#include "MonotonicRegion.h"

constexpr std::size_t startupRegionSize = 64 * 1024;

alignas(
    MonotonicRegion::blockAlignment) extern unsigned char startupRegionStorage[startupRegionSize];
