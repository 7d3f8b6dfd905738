// WinStartupRegion.cpp - the storage of the startup heap region on Windows: ordinary
// zero-initialised data.
#include "StartupRegion.h"

alignas(MonotonicRegion::blockAlignment) unsigned char startupRegionStorage[startupRegionSize];
