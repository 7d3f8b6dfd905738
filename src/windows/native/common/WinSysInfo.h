// WinSysInfo.h - the Windows-only process queries (only Win32 specific code).
#pragma once

#include "SysInfo.h"

namespace SysInfo {

// The Windows system directory, without trailing separators.
WideString systemDirectory();

} // namespace SysInfo
