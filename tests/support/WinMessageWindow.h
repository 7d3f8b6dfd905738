// WinMessageWindow.h - a message-only window for the tests that need one (only
// Win32 specific code).
#pragma once

#include "WinHeaders.h"

namespace test {

// Asks `create` for a message-only window until it gives one, for up to five
// seconds. Under Wine the first windows of a process fail, with no error code,
// while Wine's desktop process starts, and on a busy machine that takes longer
// than a few tries. Null with the last error of the final try when none came.
inline HWND patientlyMadeMessageWindow(HWND (*create)()) {
    HWND window = nullptr;
    for (int attempt = 0; attempt < 50 && !window; ++attempt) {
        if (attempt > 0) {
            Sleep(100);
        }
        window = create();
    }
    return window;
}

} // namespace test
