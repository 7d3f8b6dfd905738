// WinSysInfo.h - the Windows-only process queries (only Win32 specific code).
#pragma once

#include "SysInfo.h"

namespace SysInfo {

// The Windows system directory, without trailing separators.
WideString systemDirectory();

// The path with its last component, when that is a short (8.3) alias such as
// "HELLO~1.EXE", replaced by the file's own name; otherwise, and when the file
// cannot be looked up, the path as it is.
WideString withLongFileName(const WideString& path);

} // namespace SysInfo
