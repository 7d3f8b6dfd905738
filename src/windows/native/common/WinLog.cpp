// WinLog.cpp - the time and identities of log records on Windows (only Win32
// specific code).
#include "Log.h"

#include <iostream>

#include "WinHeaders.h"

namespace LogPlatform {

LocalTime localTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                     now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
}

std::uint32_t currentProcessId() {
    return GetCurrentProcessId();
}

std::uint32_t currentThreadId() {
    return GetCurrentThreadId();
}

// The runner reopens the C library's streams onto a console (WinApp), and the
// standard C++ streams follow them.
std::ostream& standardOutput() {
    return std::cout;
}

std::ostream& standardError() {
    return std::cerr;
}

} // namespace LogPlatform
