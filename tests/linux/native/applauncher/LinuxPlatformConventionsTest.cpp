// Linux cases of the configuration file names and LD_LIBRARY_PATH lists; the
// cases of every platform are in tests/share.
#include "PlatformConventions.h"

#include <gtest/gtest.h>

namespace {

// Linux programs have no extension to drop: ".exe" is part of the name.
TEST(LinuxPlatformConventions, ConfigurationFileNameKeepsAnExeEnding) {
    EXPECT_EQ(PlatformConventions::cfgFileName(L"/opt/myapp/MyApp.exe"), L"MyApp.exe.cfg");
}

TEST(LinuxPlatformConventions, SemicolonDoesNotSeparateEntries) {
    EXPECT_FALSE(PlatformConventions::searchListContains(L"/opt/hello/lib/app;/usr/lib",
                                                         L"/opt/hello/lib/app"));
}

} // namespace
