// WinCloseMessageBox.cpp - closes the message box of the given caption, for a
// test whose launcher Wine starts from the Unix side (only Win32 specific code).
// It waits for the box, prints its caption and message, closes it as its OK
// button does (WinMessageBoxes.h) and waits until it is gone. Exit code 0 when
// it closed a box, 1 when none came within the time or it did not close.
//
// usage: close_message_box CAPTION
#include "WinHeaders.h"

#include <cstdio>
#include <string>

#include "WinMessageBoxes.h"
#include "WinToolText.h"

namespace {

constexpr DWORD waitLimitMs = 60000;

// The first shown message box with exactly this caption, of any process.
HWND findBox(const std::wstring& caption) {
    const ULONGLONG deadline = GetTickCount64() + waitLimitMs;
    for (;;) {
        HWND box = test::findMessageBox(
            [&caption](HWND window, DWORD) { return test::windowText(window) == caption; });
        if (box || GetTickCount64() > deadline) {
            return box;
        }
        Sleep(20);
    }
}

} // namespace

int main() {
    const std::wstring caption = test::onlyArgument();
    if (caption.empty()) {
        std::fputs("usage: close_message_box CAPTION\n", stderr);
        return 2;
    }
    HWND box = findBox(caption);
    if (!box) {
        std::printf("close_message_box: no message box \"%s\" within %lu ms\n",
                    test::utf8(caption).c_str(), waitLimitMs);
        return 1;
    }
    std::printf("box: %s\ntext: %s\n", test::utf8(test::windowText(box)).c_str(),
                test::utf8(test::messageText(box)).c_str());
    std::fflush(stdout);
    test::closeMessageBox(box);
    if (!test::waitUntilClosed(box, waitLimitMs)) {
        std::printf("close_message_box: the box did not close within %lu ms\n", waitLimitMs);
        return 1;
    }
    return 0;
}
