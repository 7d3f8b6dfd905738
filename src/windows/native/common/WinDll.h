// WinDll.h - the libraries of the Windows system directory (only Win32 specific
// code).
#pragma once

#include "Dll.h"

// Loads the named library from the Windows system directory by its full path, so
// that no library of that name elsewhere on the search path is taken instead.
Dll systemLibrary(const WideString& fileName);
