// JvmlLauncherData.h - the launch-data block: its layout, the narrow form of a
// JVM start that it is written from, and the exported table that sizes, fills
// and releases it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tstrings.h"

// The export attribute of jvmLauncherGetAPI comes from the build (a PE export on
// Windows, default visibility on Linux).
#ifndef LAUNCHER_EXPORT
#error "LAUNCHER_EXPORT must be defined by the build"
#endif

// An untyped pointer to launch data made by Jvm::makeLaunchData; only the table
// functions look inside.
using LaunchDataHandle = void*;

// The launch-data block. The header is followed by the texts and pointer arrays,
// packed without alignment or filler; every address points into the block itself,
// so a block is valid only where it was filled. Environment texts are in the form
// of PlatformConventions::encodeEnvironmentText.
struct JvmlLauncherData {
    char* jliPath; // UTF-8, zero-terminated
    std::int32_t argCount;
    std::int32_t envCount;
    char** argList;      // argCount texts, then a null entry
    char** envNameList;  // envCount texts
    char** envValueList; // envCount texts
};
static_assert(sizeof(void*) == 8, "the launch-data block has 64-bit addresses");
static_assert(offsetof(JvmlLauncherData, jliPath) == 0 &&
                  offsetof(JvmlLauncherData, argCount) == 8 &&
                  offsetof(JvmlLauncherData, envCount) == 12 &&
                  offsetof(JvmlLauncherData, argList) == 16 &&
                  offsetof(JvmlLauncherData, envNameList) == 24 &&
                  offsetof(JvmlLauncherData, envValueList) == 32 && sizeof(JvmlLauncherData) == 40,
              "the launch-data header has a fixed layout");

// The three functions behind jvmLauncherGetAPI. None of them lets an error pass:
// a failure inside is reported as an ERROR record and gives nothing, -1 or null.
struct JvmlLauncherApiTable {
    // Destroys the launch data; a null handle does nothing.
    void (*closeHandle)(LaunchDataHandle handle);
    // The byte count of the block.
    std::int32_t (*getJvmlLauncherDataSize)(LaunchDataHandle handle);
    // Fills the first count bytes of the buffer and returns it; writes nothing and
    // returns null when the buffer is smaller than the count.
    JvmlLauncherData* (*initJvmlLauncherData)(LaunchDataHandle handle, void* buffer,
                                              std::int32_t bufferSize);
};

// The table, in static storage: the same address on every call.
extern "C" LAUNCHER_EXPORT const JvmlLauncherApiTable* jvmLauncherGetAPI();

// A Jvm with its texts in the narrow forms JLI_Launch takes: the library path in
// UTF-8, the arguments in the ANSI code page (Windows) or the locale's encoding
// (Linux). Environment texts are converted when the block is written.
struct JliLaunchData {
    std::string jliPath;
    std::vector<std::string> args;
    StringArray envNames;
    StringArray envValues;

    // The byte count of the block; with a buffer, also writes the block there (the
    // buffer must hold that count). One pass does both, so they cannot disagree.
    // Raises for a block of 2^31 bytes or more before writing past that size.
    std::int32_t initJvmlLauncherData(JvmlLauncherData* buffer) const;
};
