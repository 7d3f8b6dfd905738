// WinToolText.h - what the small Windows test tools (close_message_box,
// read_exe_identity) need of text: UTF-8 for their output and their one
// command-line argument (only Win32 specific code).
#pragma once

#include "WinHeaders.h"

#include <shellapi.h>

#include <string>

namespace test {

inline std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                        nullptr, nullptr);
    return bytes;
}

// The program's one argument; empty when it got none or more than one.
inline std::wstring onlyArgument() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::wstring argument = arguments && count == 2 ? arguments[1] : L"";
    LocalFree(arguments);
    return argument;
}

} // namespace test
