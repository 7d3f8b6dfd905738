// WinFileUtils.h - what the Windows file operations share among their source
// files (only Win32 specific code).
#pragma once

#include "FileUtils.h"

namespace FileUtils {

enum class FileKind { Regular, Directory, Other, Unknown };

// What the path names once links are followed. It is opened for no access at all,
// which neither reads nor waits; Unknown when even that fails.
FileKind fileKind(const WideString& path);

// The form of an absolute path that file functions take beyond MAX_PATH, with the
// extended-length prefix (for a UNC path its UNC form); a path that has the prefix
// stays as it is.
WideString extendedLengthPath(const WideString& path);
// The path without that prefix.
WideString withoutExtendedLengthPrefix(const WideString& path);

} // namespace FileUtils
