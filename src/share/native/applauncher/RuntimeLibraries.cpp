// RuntimeLibraries.cpp - where the runtime's preloaded libraries lie.
#include "RuntimeLibraries.h"

#include "FileUtils.h"
#include "JavaRuntime.h"
#include "JvmLauncher.h"

// Both paths start from the runtime directory worked out from the path of the launcher library, so
// that the preloaded libraries come from the same runtime as it.
WideString serverJvmDllPath(const Jvm& jvm) {
    return FileUtils::joinPath(JavaRuntime::runtimeDirectoryOf(jvm.libraryPath()),
                               JavaRuntime::serverJvmLibrary());
}

WideString splashScreenDllPath(const Jvm& jvm) {
    return FileUtils::joinPath(JavaRuntime::runtimeDirectoryOf(jvm.libraryPath()),
                               JavaRuntime::splashScreenLibrary());
}
