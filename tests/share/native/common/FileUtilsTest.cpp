// Tests of the path operations whose results are the same on every platform.
#include "FileUtils.h"

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

// Checks path operations that work on the text alone, then those that ask the file system.
// Expected paths with a separator are mostly built with joinPath, so that the tests do not depend
// on the platform's own separator. The file-system tests work inside a temporary directory of
// their own.
TEST(FileUtils, OperationsOnPathsWithoutSeparators) {
    EXPECT_EQ(FileUtils::lastComponent(L"b"), L"b");
    EXPECT_EQ(FileUtils::lastComponent(L"a/b"), L"b");
    EXPECT_EQ(FileUtils::lastComponent(L"a/"), L"");
    EXPECT_EQ(FileUtils::parentPath(L"b"), L"");
    EXPECT_EQ(FileUtils::joinPath(L"", L"b"), L"b");
    EXPECT_EQ(FileUtils::joinPath(L"a", L""), L"a");
    EXPECT_EQ(FileUtils::trimTrailingSeparators(L"a//"), L"a");
    EXPECT_EQ(FileUtils::trimTrailingSeparators(L"//"), L"");
}

TEST(FileUtils, RemoveExtensionCutsOnlyInTheLastComponent) {
    EXPECT_EQ(FileUtils::removeExtension(L"app.tar.gz"), L"app.tar");
    // The last dot counts even as the first character, so the whole name is taken as an extension
    // and nothing is left.
    EXPECT_EQ(FileUtils::removeExtension(L".profile"), L"");
    EXPECT_EQ(FileUtils::removeExtension(L"app"), L"app");
    // The dot belongs to the directory, so the path stays whole; a plain search for the last dot
    // would leave "d".
    EXPECT_EQ(FileUtils::removeExtension(L"d.x/app"), L"d.x/app");
    EXPECT_EQ(FileUtils::removeExtension(L"d/app.exe"), L"d/app");
}

TEST(FileUtils, PathBuilderJoinsComponentsInOrder) {
    const WideString built =
        FileUtils::PathBuilder().append(L"root").append(L"app").append(L"x.cfg");
    EXPECT_EQ(built, FileUtils::joinPath(FileUtils::joinPath(L"root", L"app"), L"x.cfg"));
    EXPECT_EQ(FileUtils::lastComponent(built), L"x.cfg");
    EXPECT_EQ(FileUtils::lastComponent(FileUtils::parentPath(built)), L"app");
}

TEST(FileUtils, PathExistsForFilesAndDirectoriesOnly) {
    test::TempDir dir;
    const WideString file = dir.write(L"present.txt", "x");
    EXPECT_TRUE(FileUtils::pathExists(file));
    EXPECT_TRUE(FileUtils::pathExists(dir.path()));
    EXPECT_FALSE(FileUtils::pathExists(FileUtils::joinPath(dir.path(), L"missing.txt")));
    // An empty path counts as missing here, although toAbsolutePath reads it as the current
    // directory.
    EXPECT_FALSE(FileUtils::pathExists(L""));
}

TEST(FileUtils, AbsolutePathOfEmptyIsTheCurrentDirectory) {
    test::TempDir dir;
    // Declared after dir so that it ends first; Windows does not remove a directory that is a
    // process's current one.
    test::CurrentDirectory inside(dir.path());
    EXPECT_EQ(FileUtils::toAbsolutePath(L""), test::currentDirectory());
    // Neither x nor y is created, so ".." has to be resolved without x existing.
    const WideString resolved = FileUtils::toAbsolutePath(L"x/../y");
    EXPECT_EQ(resolved, FileUtils::joinPath(test::currentDirectory(), L"y"));
}

} // namespace
