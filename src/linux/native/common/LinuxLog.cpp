// LinuxLog.cpp - the time and identities of log records on Linux (only Linux
// specific code).
#include "Log.h"

#include <pthread.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

// getpid and gettid are system calls each time (glibc caches neither), and every
// record asks for both: the ids are kept after the first call. A forked child
// has a new process id and its forking thread a new thread id, so the fork
// handler forgets both there. Zero is never a valid id.
std::atomic<pid_t> cachedProcessId{0};
thread_local pid_t cachedThreadId = 0;

void forgetIdsInChild() {
    cachedProcessId.store(0, std::memory_order_relaxed);
    cachedThreadId = 0;
}

// Installed before the first id is kept, not at start-up: a start that keeps no
// record never needs it.
void installForkHandlerOnce() {
    [[maybe_unused]] static const int installed =
        pthread_atfork(nullptr, nullptr, forgetIdsInChild);
}

} // namespace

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
    pid_t id = cachedProcessId.load(std::memory_order_relaxed);
    if (id == 0) {
        installForkHandlerOnce();
        id = getpid();
        cachedProcessId.store(id, std::memory_order_relaxed);
    }
    return static_cast<std::uint32_t>(id);
}

std::uint32_t currentThreadId() {
    if (cachedThreadId == 0) {
        installForkHandlerOnce();
        cachedThreadId = gettid();
    }
    return static_cast<std::uint32_t>(cachedThreadId);
}

void writeLine(StandardStream::Which which, std::string_view line) {
    std::FILE* const file = which == StandardStream::Which::Output ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
}

} // namespace LogPlatform
