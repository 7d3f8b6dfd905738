// WinScopedHandle.h - the owners of Windows handles: kernel objects, file searches,
// local memory, modules and windows (only Win32 specific code).
#pragma once

#include "ScopedResource.h"
#include "WinHeaders.h"

namespace WinScopedHandleDetail {

// Runs the close call and puts the thread's last error back as it was: a failed
// close (a stale value, say) sets an error code of its own.
template <class Close> void keepingLastError(Close close) noexcept {
    const DWORD pendingError = GetLastError();
    close();
    SetLastError(pendingError);
}

} // namespace WinScopedHandleDetail

// A kernel object handle. Null and INVALID_HANDLE_VALUE both mean "none", since
// Windows functions return either one on failure.
struct KernelHandleTraits {
    using Value = HANDLE;
    static constexpr Value invalid() noexcept { return nullptr; }
    static bool isValid(Value handle) noexcept {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }
    static void close(Value handle) noexcept {
        WinScopedHandleDetail::keepingLastError([handle] { CloseHandle(handle); });
    }
};

// Memory that a system function allocated with LocalAlloc for its caller
// (FormatMessage, CommandLineToArgvW), typed as the function hands it out.
template <class T> struct LocalMemoryTraits : NullMeansNoneTraits<T*> {
    static void close(T* memory) noexcept {
        WinScopedHandleDetail::keepingLastError([memory] { LocalFree(memory); });
    }
};

// One reference to a loaded module.
struct ModuleTraits : NullMeansNoneTraits<HMODULE> {
    static void close(HMODULE module) noexcept {
        WinScopedHandleDetail::keepingLastError([module] { FreeLibrary(module); });
    }
};

// A window; destroyed by the thread that made it, as DestroyWindow requires.
struct WindowTraits : NullMeansNoneTraits<HWND> {
    static void close(HWND window) noexcept {
        WinScopedHandleDetail::keepingLastError([window] { DestroyWindow(window); });
    }
};

// A view of a file mapping, from MapViewOfFile.
struct MappedViewTraits : NullMeansNoneTraits<void*> {
    static void close(void* view) noexcept {
        WinScopedHandleDetail::keepingLastError([view] { UnmapViewOfFile(view); });
    }
};

// A search of FindFirstFileW; INVALID_HANDLE_VALUE means "none".
struct FindHandleTraits {
    using Value = HANDLE;
    static Value invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool isValid(Value search) noexcept { return search != INVALID_HANDLE_VALUE; }
    static void close(Value search) noexcept {
        WinScopedHandleDetail::keepingLastError([search] { FindClose(search); });
    }
};

using ScopedHandle = ScopedResource<KernelHandleTraits>;
using ScopedFindHandle = ScopedResource<FindHandleTraits>;
template <class T> using ScopedLocalMemory = ScopedResource<LocalMemoryTraits<T>>;
using ScopedModule = ScopedResource<ModuleTraits>;
using ScopedWindow = ScopedResource<WindowTraits>;
using ScopedMappedView = ScopedResource<MappedViewTraits>;
