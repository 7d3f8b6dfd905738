// LinuxStartupRegion.cpp - the storage of the startup heap region on Linux.
//
// On x86-64 it is large zero-initialised data (".lbss"), which the linker places after
// all other zero-initialised data. The few static variables that a start touches then
// lie in the page that the loader writes anyway for the initialised data, and the region
// takes only the pages that its blocks fill; placed among them, it pushed those
// variables past its end onto a page of their own.
#include "StartupRegion.h"

#if defined(__x86_64__)
#define STARTUP_REGION_SECTION __attribute__((section(".lbss")))
#else
#define STARTUP_REGION_SECTION
#endif

alignas(MonotonicRegion::blockAlignment) STARTUP_REGION_SECTION
    unsigned char startupRegionStorage[startupRegionSize];
