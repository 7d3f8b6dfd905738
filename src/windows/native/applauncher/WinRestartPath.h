// WinRestartPath.h - the path by which the launcher starts itself again, which
// CreateProcessW must accept (only Win32 specific code).
#pragma once

#include "tstrings.h"

namespace RestartPath {

// The longest program path that CreateProcessW starts: MAX_PATH less the
// terminating unit.
constexpr size_t longest = 259;

// The launcher's path when CreateProcessW accepts it, else `shortForm` (the 8.3
// form of the same path, empty when the volume has none) when that is short
// enough; else raises a StartFailure of kind InstallPathTooLong.
WideString choose(const WideString& launcherPath, const WideString& shortForm);

// The 8.3 form of a path, empty when the system gives none.
WideString shortFormOf(const WideString& path);

} // namespace RestartPath
