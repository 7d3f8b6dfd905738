// WinRuntimeLibraries.h - the two Windows methods behind loadDll (only Win32
// specific code).
#pragma once

#include "RuntimeLibraries.h"

// Adds the library's directory to the process's library search directories (for
// good) and loads the library with the default search directories.
Dll loadDllWithAddDllDirectory(const WideString& path);

// Loads the library with its directory appended to PATH for the time of the load.
Dll loadDllWithAlteredPATH(const WideString& path);
