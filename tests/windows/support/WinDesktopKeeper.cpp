// WinDesktopKeeper.cpp - holds the Wine desktop of a test prefix (the headless
// one or the one with a display) open for a whole test run (only Win32
// specific code). Wine ends a desktop's process, and with the session's last
// program its system processes, a moment after the last program on it has gone
// and starts them again for the next one; a test program that starts meanwhile
// cannot make even a message-only window. The setup tests desktop_keeper_start
// and display_desktop_keeper_start start this program before the Windows tests,
// and their cleanup tests end it after them (WineFixtures.cmake). It prints
// "ready" once its window exists and then waits until it is ended.
#include "WinHeaders.h"

#include <cstdio>

int main() {
    HWND window = nullptr;
    // The desktop of the run's first program may itself be starting up.
    for (int attempt = 0; attempt < 100 && !window; ++attempt) {
        window = CreateWindowExW(0, L"STATIC", L"desktop keeper", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, nullptr, nullptr);
        if (!window) {
            Sleep(100);
        }
    }
    if (!window) {
        std::fprintf(stderr, "desktop_keeper: no window, error %lu\n", GetLastError());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
