// Tests of the path operations with the Linux separator "/" alone.
#include "FileUtils.h"

#include <gtest/gtest.h>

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

} // namespace
