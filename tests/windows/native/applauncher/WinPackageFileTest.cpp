// Windows cases of the package file: the Windows text mode ends the text at a Ctrl-Z byte.
#include "PackageFile.h"

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

TEST(WinPackageFile, CtrlZEndsTheName) {
    test::TempDir appDir;
    appDir.write(L".package", "My\x1a"
                              "App\r\n");
    EXPECT_EQ(PackageFile::loadFromAppDir(appDir.path()).packageName(), L"My");
}

} // namespace
