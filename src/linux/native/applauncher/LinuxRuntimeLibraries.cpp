// LinuxRuntimeLibraries.cpp - loading the runtime's libraries on Linux (only
// Linux specific code).
#include "RuntimeLibraries.h"

#include "Log.h"

// The runtime's libraries find their neighbours through their own run path, so
// one load by full path is enough. LD_LIBRARY_PATH is read by the loader only at
// process start; changing it here would do nothing.
Dll loadDll(const WideString& path) {
    LOG_TRACE_FUNCTION();
    return Dll(path);
}
