// RuntimeLibraries.h - loading the Java runtime's libraries before an in-process
// JVM start, so that their dependencies resolve from the runtime itself; each
// platform loads them in its own way.
#pragma once

#include <memory>

#include "Dll.h"
#include "tstrings.h"

// Loads the library by its full path so that the libraries it depends on are found
// beside it. The result holds one reference to the library.
std::unique_ptr<Dll> loadDll(const WideString& path);
