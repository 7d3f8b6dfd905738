// Linux cases of the package file: without a text mode a Ctrl-Z byte is a character like any other.
#include "PackageFile.h"

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

TEST(LinuxPackageFile, CtrlZIsPartOfTheName) {
    test::TempDir appDir;
    appDir.write(L".package", "My\x1a"
                              "App\r\n");
    EXPECT_EQ(PackageFile::loadFromAppDir(appDir.path()).packageName(), L"My\x1a"
                                                                        L"App");
}

} // namespace
