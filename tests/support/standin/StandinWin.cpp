// StandinWin.cpp - the stand-in's platform services on Windows.
#include "StandinJli.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// The first call measures and the second fills. The length is passed explicitly, so the count
// includes no terminator: the two bytes C3 A9 become one wchar_t. Empty text gives an empty
// string.
std::wstring toWide(const std::string& text) {
    const int needed =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], needed);
    return wide;
}

std::string toUtf8(const std::wstring& text) {
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], needed,
                        nullptr, nullptr);
    return bytes;
}

} // namespace

namespace standin {

// The Windows environment itself, not the C runtime's copy: the launcher sets
// variables with SetEnvironmentVariableW.
bool envVariable(const char* name, std::string& value) {
    const std::wstring wideName = toWide(name);
    // Clears any older error, so that the check below judges this call alone. Zero means unset
    // only together with ERROR_ENVVAR_NOT_FOUND; a variable set to nothing still returns true.
    SetLastError(0);
    const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return false;
    }
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    value = toUtf8(buffer.data());
    return true;
}

std::string currentDirectory() {
    // The extra element keeps the buffer terminated even when the size query returns 0, so a
    // failure yields an empty string.
    std::vector<wchar_t> buffer(GetCurrentDirectoryW(0, nullptr) + 1, L'\0');
    GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return toUtf8(buffer.data());
}

unsigned long processId() {
    return GetCurrentProcessId();
}

std::FILE* openForWriting(const std::string& path) {
    return _wfopen(toWide(path).c_str(), L"wb");
}

// Through the handle itself: the C runtime's text mode would add a CR before
// every LF.
void writeStandardError(const std::string& bytes) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    for (size_t written = 0; written < bytes.size();) {
        DWORD count = 0;
        // A write may take fewer bytes than offered, so the loop advances by the reported count:
        // 100000 bytes go as 65536, then 34464. A failure or a count of 0 drops the rest instead
        // of looping for ever.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 65536));
        if (!WriteFile(error, bytes.data() + written, chunk, &count, nullptr) || count == 0) {
            return;
        }
        written += count;
    }
}

// The window stays until the process ends; nothing of it is needed afterwards.
void showWindow(bool splash) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    // The Java runtime's splash screen: a tool window of its own class.
    windowClass.lpszClassName = splash ? L"JavaSplash" : L"StandinApplicationWindow";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(splash ? WS_EX_TOOLWINDOW : 0, windowClass.lpszClassName,
                        L"Stand-in application", splash ? WS_POPUP : WS_OVERLAPPEDWINDOW, 0, 0, 200,
                        100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    // Windows tells the event hooks of a window shown; Wine (8.0) does not, so the
    // stand-in tells them itself, as Windows would. Under Windows the hooks hear
    // of it twice, which they take as once.
    NotifyWinEvent(EVENT_OBJECT_SHOW, window, OBJID_WINDOW, CHILDID_SELF);
}

// Closes the system handle directly; the C runtime's stderr object is not told.
void closeStandardError() {
    CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
}

} // namespace standin
