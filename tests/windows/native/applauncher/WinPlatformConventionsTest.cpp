// Windows cases of the configuration file names and PATH lists; the cases of
// every platform are in tests/share.
#include "PlatformConventions.h"

#include <gtest/gtest.h>

namespace {

TEST(WinPlatformConventions, ConfigurationFileNameDropsAnyExtensionInAnyLetterCase) {
    EXPECT_EQ(PlatformConventions::cfgFileName(L"C:/Apps/MyApp.EXE"), L"MyApp.cfg");
    EXPECT_EQ(PlatformConventions::cfgFileName(L"C:\\Apps\\MyApp"), L"MyApp.cfg");
    EXPECT_EQ(PlatformConventions::cfgFileName(L"C:\\d.x\\MyApp"), L"MyApp.cfg");
}

// Entries are compared as written: "/" is not taken for "\".
TEST(WinPlatformConventions, SlashesDoNotMatchBackslashes) {
    EXPECT_FALSE(
        PlatformConventions::searchListContains(L"C:/Apps/Hello/app", L"C:\\Apps\\Hello\\app"));
}

TEST(WinPlatformConventions, AppendingAddsTheSeparatorAfterATrailingOne) {
    EXPECT_EQ(PlatformConventions::appendToSearchList(L"C:\\Windows;", L"C:\\A\\app"),
              L"C:\\Windows;;C:\\A\\app");
}

} // namespace
