// WinSysInfo.h - the Windows-only process queries (only Win32 specific code).
#pragma once

#include "SysInfo.h"

namespace SysInfo {

// The Windows system directory, without trailing separators.
WideString systemDirectory();

// The path with each component that is a short (8.3) alias, such as "HELLO~1.EXE"
// or "PROGRA~1", replaced by the name it stands for; the other components, and
// those that cannot be looked up, as they are.
WideString withLongNames(const WideString& path);

} // namespace SysInfo
