// RuntimeLibraries.h - loading the Java runtime's libraries, which each platform
// does its own way (WinRuntimeLibraries.cpp, LinuxRuntimeLibraries.cpp).
#pragma once

#include "Dll.h"
#include "tstrings.h"

// Loads the library by its full path so that the libraries it depends on are found
// beside it. The result holds one reference to the library.
Dll loadDll(const WideString& path);
