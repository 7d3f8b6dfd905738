// Tests of the path operations with the Windows separators "\" and "/".
#include "FileUtils.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const wchar_t* path;
    const wchar_t* expected;
};

TEST(WinFileUtils, LastComponent) {
    const PathCase cases[] = {
        {L"C:\\a\\b.exe", L"b.exe"}, {L"C:\\a\\", L""}, {L"b", L"b"}, {L"a/b", L"b"},
        {L"a\\b/c", L"c"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(FileUtils::lastComponent(c.path), c.expected) << c.path;
    }
}

TEST(WinFileUtils, ParentPath) {
    const PathCase cases[] = {
        {L"C:\\a\\b", L"C:\\a"},
        {L"C:\\a\\b\\", L"C:\\a\\b"},
        {L"C:\\a\\.", L"C:"},
        {L"C:\\", L"C:"},
        {L"C:", L""},
        {L"\\a", L""},
        {L"a\\\\b", L"a"},
        {L"\\\\server\\share", L"\\\\server"},
        {L"b", L""},
        {L"C:/a/b", L"C:/a"},
        {L"C:\\a/.", L"C:"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(FileUtils::parentPath(c.path), c.expected) << c.path;
    }
}

TEST(WinFileUtils, TrimTrailingSeparators) {
    EXPECT_EQ(FileUtils::trimTrailingSeparators(L"C:\\a\\/"), L"C:\\a");
    EXPECT_EQ(FileUtils::trimTrailingSeparators(L"\\\\"), L"");
}

TEST(WinFileUtils, JoinPath) {
    struct JoinCase {
        const wchar_t* path;
        const wchar_t* component;
        const wchar_t* expected;
    };
    const JoinCase cases[] = {
        {L"C:\\a\\", L"b", L"C:\\a\\b"},     {L"C:\\a", L"\\b", L"C:\\a\\b"},
        {L"C:\\a", L"\\\\b", L"C:\\a\\\\b"}, {L"", L"\\b", L"\\b"},
        {L"C:\\a\\", L"", L"C:\\a\\"},       {L"\\", L"b", L"\\b"},
        {L"C:/a", L"b", L"C:/a\\b"},         {L"C:\\a", L"/b", L"C:\\a\\b"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(FileUtils::joinPath(c.path, c.component), c.expected)
            << c.path << L" + " << c.component;
    }
}

TEST(WinFileUtils, RemoveExtension) {
    EXPECT_EQ(FileUtils::removeExtension(L"C:\\d\\app.exe"), L"C:\\d\\app");
    EXPECT_EQ(FileUtils::removeExtension(L"C:\\d.x\\app"), L"C:\\d.x\\app");
    EXPECT_EQ(FileUtils::removeExtension(L"C:\\d.x/app"), L"C:\\d.x/app");
}

TEST(WinFileUtils, ListSeparatorIsSemicolon) {
    EXPECT_EQ(FileUtils::pathListSeparator(), L";");
}

} // namespace
