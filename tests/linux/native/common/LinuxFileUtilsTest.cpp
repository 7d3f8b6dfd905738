// Tests of the path operations with the Linux separator "/" alone.
#include "FileUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

struct PathCase {
    const wchar_t* path;
    const wchar_t* expected;
};

TEST(LinuxFileUtils, BackslashIsAnOrdinaryCharacter) {
    EXPECT_EQ(FileUtils::lastComponent(L"/a/b\\c"), L"b\\c");
    EXPECT_EQ(FileUtils::parentPath(L"a\\b"), L"");
    EXPECT_EQ(FileUtils::joinPath(L"/a", L"\\b"), L"/a/\\b");
}

TEST(LinuxFileUtils, ParentPath) {
    const PathCase cases[] = {
        {L"/a/b", L"/a"}, {L"/a/b/", L"/a/b"}, {L"/a/b/.", L"/a"}, {L"/a", L""},
        {L"/", L""},      {L"a//b", L"a"},     {L"b", L""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(FileUtils::parentPath(c.path), c.expected) << c.path;
    }
}

TEST(LinuxFileUtils, JoinPath) {
    EXPECT_EQ(FileUtils::joinPath(L"/a/", L"b"), L"/a/b");
    EXPECT_EQ(FileUtils::joinPath(L"/a", L"/b"), L"/a/b");
    EXPECT_EQ(FileUtils::joinPath(L"/a", L"//b"), L"/a//b");
    EXPECT_EQ(FileUtils::joinPath(L"/", L"b"), L"/b");
    EXPECT_EQ(FileUtils::joinPath(L"/a/", L""), L"/a/");
}

TEST(LinuxFileUtils, AbsolutePathResolvesDotsByText) {
    EXPECT_EQ(FileUtils::toAbsolutePath(L"/a/./b/../c"), L"/a/c");
    EXPECT_EQ(FileUtils::toAbsolutePath(L"/.."), L"/");
    EXPECT_EQ(FileUtils::toAbsolutePath(L"/a//b/"), L"/a/b");
    EXPECT_EQ(FileUtils::toAbsolutePath(L"/a/."), L"/a");
    EXPECT_EQ(FileUtils::toAbsolutePath(L"/a/.."), L"/");
    EXPECT_EQ(FileUtils::toAbsolutePath(L"//a"), L"/a");
    EXPECT_EQ(FileUtils::toAbsolutePath(L"/"), L"/");
    // Components that only begin or end with dots are names like any other.
    EXPECT_EQ(FileUtils::toAbsolutePath(L"/a/.../.b/c./..d"), L"/a/.../.b/c./..d");
}

TEST(LinuxFileUtils, ListSeparatorIsColon) {
    EXPECT_EQ(FileUtils::pathListSeparator(), L":");
}

// Only regular files are opened, links followed: a FIFO is refused at once
// (opening it would wait for a writer), a device such as /dev/zero too (it
// would be read without end), a directory as before.
TEST(LinuxFileUtils, OnlyRegularFilesAreOpened) {
    const test::TempDir dir;
    const WideString file = dir.write(L"file", "text");
    const std::filesystem::path fifo = dir.fsPath() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, dir.fsPath() / "link-to-fifo");
    std::filesystem::create_symlink("/dev/zero", dir.fsPath() / "link-to-zero");
    std::filesystem::create_symlink(file, dir.fsPath() / "link-to-file");
    const WideString directory = dir.makeDirectory(L"directory");
    const struct {
        WideString path;
        bool regular;
        int error;
    } cases[] = {
        {file, true, 0},
        {test::toWide(dir.fsPath() / "link-to-file"), true, 0},
        {test::toWide(fifo), false, EINVAL},
        {test::toWide(dir.fsPath() / "link-to-fifo"), false, EINVAL},
        {L"/dev/zero", false, EINVAL},
        {test::toWide(dir.fsPath() / "link-to-zero"), false, EINVAL},
        {directory, false, EISDIR},
        {test::toWide(dir.fsPath() / "missing"), false, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tstrings::encodeUtf8(c.path));
        EXPECT_EQ(FileUtils::isRegularFile(c.path), c.regular);
        std::ifstream stream;
        errno = 0;
        EXPECT_EQ(FileUtils::openInputFile(stream, c.path), c.regular);
        if (c.regular) {
            std::string text;
            EXPECT_TRUE(std::getline(stream, text));
            EXPECT_EQ(text, "text");
        } else {
            EXPECT_EQ(errno, c.error);
        }
        std::string bytes;
        unsigned long long size = 0;
        errno = 0;
        EXPECT_EQ(FileUtils::readInputFile(c.path, bytes, size),
                  c.regular ? FileUtils::ReadOutcome::Read : FileUtils::ReadOutcome::NotOpened);
        if (c.regular) {
            EXPECT_EQ(bytes, "text");
        } else {
            EXPECT_EQ(errno, c.error);
        }
    }
}

// The whole file comes as it is, CR and NUL bytes included; a file whose size
// says less than it holds (those of /proc say 0) is read to its end all the same.
TEST(LinuxFileUtils, ReadInputFileReadsEveryByte) {
    const test::TempDir dir;
    const std::string text = std::string("a\r\n\0b\n", 6) + std::string(100000, 'x');
    const struct {
        WideString path;
        std::string expected;
    } cases[] = {
        {dir.write(L"empty", ""), ""},
        {dir.write(L"bytes", text), text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tstrings::encodeUtf8(c.path));
        std::string bytes = "left over";
        unsigned long long size = 0;
        EXPECT_EQ(FileUtils::readInputFile(c.path, bytes, size), FileUtils::ReadOutcome::Read);
        EXPECT_EQ(bytes, c.expected);
    }
    std::string status;
    unsigned long long size = 0;
    ASSERT_EQ(FileUtils::readInputFile(L"/proc/self/status", status, size),
              FileUtils::ReadOutcome::Read);
    EXPECT_NE(status.find("\nPid:\t"), std::string::npos) << status;
}

// /proc/self/mem is a regular file whose first read fails (nothing is mapped at
// address 0): it counts as not opened, as the peek of openInputFile finds.
TEST(LinuxFileUtils, AFileWhoseFirstReadFailsIsNotOpened) {
    std::ifstream stream;
    errno = 0;
    EXPECT_FALSE(FileUtils::openInputFile(stream, L"/proc/self/mem"));
    const int streamError = errno;
    std::string bytes;
    unsigned long long size = 0;
    errno = 0;
    EXPECT_EQ(FileUtils::readInputFile(L"/proc/self/mem", bytes, size),
              FileUtils::ReadOutcome::NotOpened);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(streamError, EIO);
    EXPECT_EQ(bytes, "");
}

} // namespace
