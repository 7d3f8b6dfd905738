// WinScopedHandle.h - the owner of one kernel handle (only Win32 specific code).
#pragma once

#include <utility>

#include "WinHeaders.h"

// Owns one kernel handle and closes it with CloseHandle when destroyed or given
// another handle. Null and INVALID_HANDLE_VALUE both mean "holds nothing", since
// Windows functions return either one on failure. Closing keeps the calling
// thread's last error as it was, so an owner that goes out of scope between a
// failed call and the reading of its error code does not overwrite that code.
class ScopedHandle {
public:
    ScopedHandle() noexcept = default;
    explicit ScopedHandle(HANDLE handle) noexcept : handle(handle) {}
    ~ScopedHandle() { close(); }

    ScopedHandle(ScopedHandle&& other) noexcept : handle(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    HANDLE get() const noexcept { return handle; }
    bool isValid() const noexcept { return isHandle(handle); }
    explicit operator bool() const noexcept { return isValid(); }

    // Closes the handle held so far, unless it is the new one, and holds the new one.
    void reset(HANDLE newHandle = nullptr) noexcept {
        if (newHandle != handle) {
            close();
            handle = newHandle;
        }
    }

    // Gives the handle away without closing it; the owner then holds nothing.
    HANDLE release() noexcept { return std::exchange(handle, nullptr); }

private:
    static bool isHandle(HANDLE value) noexcept {
        return value != nullptr && value != INVALID_HANDLE_VALUE;
    }

    void close() noexcept {
        if (isHandle(handle)) {
            const DWORD pendingError = GetLastError();
            CloseHandle(handle);
            SetLastError(pendingError);
        }
        handle = nullptr;
    }

    HANDLE handle = nullptr;
};
