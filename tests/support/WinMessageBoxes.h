// WinMessageBoxes.h - finding, reading and closing message boxes, for the tests
// that watch them (only Win32 specific code). A box is closed by posting it the
// command of its OK button, which is what pressing the button or Return in it
// sends: nothing depends on keyboard focus, on which window is in front, or on
// another test's boxes on the same display.
#pragma once

#include <string>

#include "WinHeaders.h"

namespace test {

inline std::wstring windowText(HWND window) {
    wchar_t buffer[4096] = {};
    GetWindowTextW(window, buffer, 4096);
    return buffer;
}

inline std::wstring className(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

namespace detail {

inline BOOL CALLBACK findStaticText(HWND child, LPARAM found) {
    if (className(child) == L"Static" && !windowText(child).empty()) {
        *reinterpret_cast<std::wstring*>(found) = windowText(child);
        return FALSE;
    }
    return TRUE;
}

} // namespace detail

// The message of a box: its text control (id 0xFFFF), or else its first static
// control with a text.
inline std::wstring messageText(HWND box) {
    constexpr int messageTextId = 0xFFFF;
    wchar_t buffer[4096] = {};
    if (GetDlgItemTextW(box, messageTextId, buffer, 4096) > 0) {
        return buffer;
    }
    std::wstring found;
    EnumChildWindows(box, detail::findStaticText, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Whether the window is a message box that shows: a visible top-level window of
// the dialog class.
inline bool isShownMessageBox(HWND window) {
    return IsWindowVisible(window) && className(window) == L"#32770";
}

// The first shown message box that the predicate accepts (it takes the box and
// the id of its process); null when there is none. `owner` gets that process.
template <typename BoxTest> HWND findMessageBox(const BoxTest& accepts, DWORD* owner = nullptr) {
    struct Search {
        const BoxTest& accepts;
        HWND found = nullptr;
        DWORD owner = 0;
    } search{accepts};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            Search& search = *reinterpret_cast<Search*>(data);
            DWORD processId = 0;
            GetWindowThreadProcessId(window, &processId);
            if (isShownMessageBox(window) && search.accepts(window, processId)) {
                search.found = window;
                search.owner = processId;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (owner) {
        *owner = search.owner;
    }
    return search.found;
}

// Sends the box the command of its OK button.
inline void closeMessageBox(HWND box) {
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// True when the box is gone or hidden within the time.
inline bool waitUntilClosed(HWND box, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (IsWindow(box) && IsWindowVisible(box)) {
        if (GetTickCount64() > deadline) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

} // namespace test
