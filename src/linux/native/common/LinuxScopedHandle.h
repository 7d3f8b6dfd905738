// LinuxScopedHandle.h - the owners of Linux handles: file descriptors and loaded
// libraries (only Linux specific code).
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>

#include "ScopedResource.h"

// A file descriptor; negative values mean "none", as open returns -1 on failure.
// Closing keeps errno, so that the reason of a failure found before survives it.
struct DescriptorTraits {
    using Value = int;
    static constexpr Value invalid() noexcept { return -1; }
    static constexpr bool isValid(Value descriptor) noexcept { return descriptor >= 0; }
    static void close(Value descriptor) noexcept {
        const int pendingError = errno;
        ::close(descriptor);
        errno = pendingError;
    }
};

// One reference to a library from dlopen. Closing keeps errno.
struct LibraryTraits : NullMeansNoneTraits<void*> {
    static void close(void* library) noexcept {
        const int pendingError = errno;
        dlclose(library);
        errno = pendingError;
    }
};

using ScopedDescriptor = ScopedResource<DescriptorTraits>;
using ScopedLibrary = ScopedResource<LibraryTraits>;
