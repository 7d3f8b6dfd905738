// Tests of the path operations with the Windows separators "\" and "/".
#include "FileUtils.h"

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "WinHeaders.h"

namespace {

struct PathCase {
    const wchar_t* path;
    const wchar_t* expected;
};

TEST(WinFileUtils, LastComponent) {
    // The last separator of either kind decides: in "a\b/c" it is the slash, which leaves "c".
    // Nothing follows the separator at the end of "C:\a\", so the result is empty.
    const PathCase cases[] = {
        {L"C:\\a\\b.exe", L"b.exe"}, {L"C:\\a\\", L""}, {L"b", L"b"}, {L"a/b", L"b"},
        {L"a\\b/c", L"c"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(FileUtils::lastComponent(c.path), c.expected) << c.path;
    }
}

TEST(WinFileUtils, ParentPath) {
    // A trailing separator ends an empty component, so "C:\a\b\" gives "C:\a\b". A final "." goes
    // together with the component before it: "C:\a\." gives "C:". Doubled separators before the
    // last component both go. Roots get no special care: "C:\" loses its separator.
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
    // A path of separators alone trims to nothing; no root is kept.
    EXPECT_EQ(FileUtils::trimTrailingSeparators(L"\\\\"), L"");
}

TEST(WinFileUtils, JoinPath) {
    struct JoinCase {
        const wchar_t* path;
        const wchar_t* component;
        const wchar_t* expected;
    };
    // At most one leading separator of the component is replaced by the joining backslash, so
    // "C:\a" and "\\b" keep one of the two and give "C:\a\\b". If either side is empty, the other
    // comes back unchanged. Slashes already inside the path stay.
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
    // A dot counts only behind the last separator, so the one in the directory "d.x" is no
    // extension.
    EXPECT_EQ(FileUtils::removeExtension(L"C:\\d.x\\app"), L"C:\\d.x\\app");
    EXPECT_EQ(FileUtils::removeExtension(L"C:\\d.x/app"), L"C:\\d.x/app");
}

// A directory path longer than MAX_PATH below the root of drive C.
WideString deepDirectory() {
    WideString path = L"C:";
    // Each step adds 39 characters to the 2 of "C:", so with a MAX_PATH of 260 the loop stops
    // after seven steps at 275.
    while (path.size() <= MAX_PATH) {
        path += L"\\a-directory-that-makes-the-path-longer";
    }
    return path;
}

TEST(WinFileUtils, AbsolutePathBeyondMaxPathIsExpanded) {
    const WideString deep = deepDirectory();
    // These directories are never made: the path is resolved as text, without asking the file
    // system.
    EXPECT_EQ(FileUtils::toAbsolutePath(deep + L"\\sub\\..\\.\\Hello.exe"), deep + L"\\Hello.exe");
    EXPECT_EQ(FileUtils::toAbsolutePath(deep + L"/x/y"), deep + L"\\x\\y");
}

// Directories made one inside the other, deeper than MAX_PATH; they are removed
// again innermost first, which the removal of the temporary directory cannot do
// beyond MAX_PATH.
class DeepDirectories {
public:
    explicit DeepDirectories(const WideString& base) : path(base) {
        while (path.size() <= MAX_PATH) {
            path += L"\\a-directory-that-makes-the-path-longer";
            // The "\\?\" prefix lifts the MAX_PATH limit, but Windows then takes the path
            // literally, so the base must be absolute and use backslashes only.
            if (!CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr)) {
                ADD_FAILURE() << "CreateDirectoryW error " << GetLastError();
                return;
            }
            // Only directories that were really made are listed, so after a failure the destructor
            // leaves the one that could not be made alone.
            made.push_back(path);
        }
    }
    ~DeepDirectories() {
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
        }
    }
    DeepDirectories(const DeepDirectories&) = delete;
    DeepDirectories& operator=(const DeepDirectories&) = delete;

    WideString path;

private:
    StringArray made;
};

TEST(WinFileUtils, RelativePathsFollowACurrentDirectoryBeyondMaxPath) {
    // Declared before the deep directories and so destroyed after them, when they are already
    // gone.
    const test::TempDir root;
    const DeepDirectories deep(root.path());
    const WideString saved = FileUtils::toAbsolutePath(L"");
    ASSERT_TRUE(SetCurrentDirectoryW(deep.path.c_str())) << "error " << GetLastError();
    const WideString current = FileUtils::toAbsolutePath(L"");
    const WideString relative = FileUtils::toAbsolutePath(L"app\\Hello.cfg");
    // Changed back before the checks and before the destructors run, because Windows does not
    // remove a directory that is a process's current one.
    SetCurrentDirectoryW(saved.c_str());
    EXPECT_EQ(current, deep.path);
    EXPECT_EQ(relative, deep.path + L"\\app\\Hello.cfg");
}

TEST(WinFileUtils, ListSeparatorIsSemicolon) {
    EXPECT_EQ(FileUtils::pathListSeparator(), L";");
}

} // namespace
