// ProcessorMismatch.h - telling that a runtime library is built for another
// processor than the launcher, from the library file's own header; each platform
// reads its own executable format.
#pragma once

#include <optional>
#include <vector>

#include "ErrorHandling.h"
#include "tstrings.h"

struct ProcessorMismatch {
    // The processors, as a user names them: "x64", "ARM64", "x86", ...
    WideString library;
    WideString launcher;
};

// For a library that failed to load with these system error codes: the processor
// the file is built for and this launcher's, when they differ. Nothing when the
// failure is of another kind, the file is for this processor or its header tells
// none.
std::optional<ProcessorMismatch> processorMismatchOf(const WideString& libraryPath,
                                                     const std::vector<SysError::ErrorCode>& codes);
