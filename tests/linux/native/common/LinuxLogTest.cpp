// Tests of the Linux record identities (the kept process and thread ids follow
// a fork and differ between threads) and of the standard streams.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "Log.h"

namespace {

// What the stream writes while the process's descriptor goes to a file.
std::string writtenThrough(StandardStream& stream, std::FILE* file, int descriptor) {
    char path[] = "/tmp/launcher-stream-XXXXXX";
    const int target = mkstemp(path);
    std::fflush(file);
    const int saved = dup(descriptor);
    dup2(target, descriptor);
    // Flushed by the stream itself: the descriptor is put back before the C
    // library would flush on its own.
    stream.writeLine("record 42");
    dup2(saved, descriptor);
    close(saved);
    close(target);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    return text;
}

TEST(LinuxLog, StandardStreamsWriteToTheProcessDescriptors) {
    EXPECT_EQ(writtenThrough(LogPlatform::standardOutput(), stdout, 1), "record 42\n");
    EXPECT_EQ(writtenThrough(LogPlatform::standardError(), stderr, 2), "record 42\n");
    EXPECT_EQ(&LogPlatform::standardOutput(), &LogPlatform::standardOutput());
    EXPECT_NE(&LogPlatform::standardOutput(), &LogPlatform::standardError());
}

TEST(LinuxLog, IdsAreThoseOfTheCallingProcessAndThread) {
    EXPECT_EQ(LogPlatform::currentProcessId(), static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(LogPlatform::currentThreadId(), static_cast<std::uint32_t>(gettid()));
    // Asked again, the kept ids still answer.
    EXPECT_EQ(LogPlatform::currentProcessId(), static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(LogPlatform::currentThreadId(), static_cast<std::uint32_t>(gettid()));
}

TEST(LinuxLog, AnotherThreadHasItsOwnThreadId) {
    const std::uint32_t mainThread = LogPlatform::currentThreadId();
    std::uint32_t otherThread = 0;
    std::uint32_t otherExpected = 1;
    std::uint32_t otherProcess = 0;
    std::thread worker([&] {
        otherThread = LogPlatform::currentThreadId();
        otherExpected = static_cast<std::uint32_t>(gettid());
        otherProcess = LogPlatform::currentProcessId();
    });
    worker.join();
    EXPECT_EQ(otherThread, otherExpected);
    EXPECT_NE(otherThread, mainThread);
    EXPECT_EQ(otherProcess, static_cast<std::uint32_t>(getpid()));
}

TEST(LinuxLog, ForkedChildReportsItsOwnIds) {
    // The parent's ids are kept before the fork; the child must not show them.
    LogPlatform::currentProcessId();
    LogPlatform::currentThreadId();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool own = LogPlatform::currentProcessId() == static_cast<std::uint32_t>(getpid()) &&
                         LogPlatform::currentThreadId() == static_cast<std::uint32_t>(gettid());
        _exit(own ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
