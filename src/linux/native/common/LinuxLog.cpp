// LinuxLog.cpp - the time and identities of log records on Linux (only Linux
// specific code).
#include "Log.h"

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace LogPlatform {

LocalTime localTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return LocalTime{static_cast<std::uint16_t>(local.tm_year + 1900),
                     static_cast<std::uint16_t>(local.tm_mon + 1),
                     static_cast<std::uint16_t>(local.tm_wday),
                     static_cast<std::uint16_t>(local.tm_mday),
                     static_cast<std::uint16_t>(local.tm_hour),
                     static_cast<std::uint16_t>(local.tm_min),
                     static_cast<std::uint16_t>(local.tm_sec),
                     static_cast<std::uint16_t>(now.tv_nsec / 1000000)};
}

std::uint32_t currentProcessId() {
    return static_cast<std::uint32_t>(getpid());
}

std::uint32_t currentThreadId() {
    return static_cast<std::uint32_t>(gettid());
}

} // namespace LogPlatform
