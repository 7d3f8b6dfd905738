// LinuxFileUtils.h - what the Linux file operations share among their source
// files (only Linux specific code).
#pragma once

#include <sys/stat.h>

#include <string>

#include "FileUtils.h"
#include "LinuxScopedHandle.h"

namespace FileUtils {

// Opens the file for reading if it is a regular file after following links,
// else gives an empty owner with errno telling why; `status` describes what was
// opened. Opening does not wait for a FIFO's writer, and the type is asked of
// what was opened.
ScopedDescriptor openRegularFile(const std::string& name, struct stat& status);

} // namespace FileUtils
