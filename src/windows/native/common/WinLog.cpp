// WinLog.cpp - the time and identities of log records on Windows (only Win32
// specific code).
#include "Log.h"

#include <cstdio>
#include <string>

#include "WinConsoleOutput.h"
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

void writeLine(StandardStream::Which which, std::string_view line) {
    std::string text(line);
    text += '\n';
    ConsoleOutput::writeUtf8(which == StandardStream::Which::Output ? stdout : stderr, text);
}

} // namespace LogPlatform
