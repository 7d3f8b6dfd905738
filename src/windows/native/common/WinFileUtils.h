// WinFileUtils.h - what the Windows file operations share among their source
// files (only Win32 specific code).
#pragma once

#include "FileUtils.h"

namespace FileUtils {

enum class FileKind { Regular, Directory, Other, Unknown };

// What the path names once links are followed. It is opened for no access at all,
// which neither reads nor waits; Unknown when even that fails.
FileKind fileKind(const WideString& path);

} // namespace FileUtils
