// JvmLauncherLib.h - the start unit: builds a launch-data block through the
// exported table and calls JLI_Launch with it.
#pragma once

#include <cstdint>

#include "JvmlLauncherData.h"

// Turns the handle into a malloc'ed block (to be released with free), through the
// table; stores the block's size through `size` when given and the block was made.
// Always closes a non-null handle. Null when no block could be made.
JvmlLauncherData* buildLaunchBuffer(const JvmlLauncherApiTable* api, LaunchDataHandle handle,
                                    std::int32_t* size);

// Sets the block's environment variables and calls the entry point (a
// PlatformConventions::JliLaunchFunction); returns its result. The block must stay valid
// until the call returns.
int startJvmFromBuffer(const JvmlLauncherData* data, void* jliLaunch);

// True when TARVIK_DEBUG is exactly "true": the start unit's diagnostic lines
// are written.
bool debugPrintEnabled();

// Writes "FILE:LINE: " and the formatted line to standard error, FILE being the
// base name of `sourceFile`, when debugPrintEnabled().
void debugPrint(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
