// LinuxLog.cpp - the time and identities of log records on Linux (only Linux
// specific code).
#include "Log.h"

#include <pthread.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <streambuf>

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

[[maybe_unused]] const int forkHandlerInstalled =
    pthread_atfork(nullptr, nullptr, forgetIdsInChild);

// Hands every character to a C library stream at once, as the standard C++
// streams do when synchronised with stdio. They are not used: the program that
// includes them sets up all eight of them at every start.
class StdioBuffer : public std::streambuf {
public:
    explicit StdioBuffer(std::FILE* file) : file(file) {}

protected:
    int_type overflow(int_type unit) override {
        if (traits_type::eq_int_type(unit, traits_type::eof())) {
            return traits_type::not_eof(unit);
        }
        return std::fputc(traits_type::to_char_type(unit), file) == EOF ? traits_type::eof() : unit;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<size_t>(count), file));
    }

    int sync() override { return std::fflush(file) == 0 ? 0 : -1; }

private:
    std::FILE* file;
};

// Made on first use and never destroyed, so that records written while the
// process exits still reach the stream.
std::ostream& streamOver(std::FILE* file) {
    return *new std::ostream(new StdioBuffer(file));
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
        id = getpid();
        cachedProcessId.store(id, std::memory_order_relaxed);
    }
    return static_cast<std::uint32_t>(id);
}

std::uint32_t currentThreadId() {
    if (cachedThreadId == 0) {
        cachedThreadId = gettid();
    }
    return static_cast<std::uint32_t>(cachedThreadId);
}

std::ostream& standardOutput() {
    static std::ostream& stream = streamOver(stdout);
    return stream;
}

std::ostream& standardError() {
    static std::ostream& stream = streamOver(stderr);
    return stream;
}

} // namespace LogPlatform
