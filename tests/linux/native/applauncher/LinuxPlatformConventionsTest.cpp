// Tests of the Linux configuration file names and LD_LIBRARY_PATH lists.
#include "PlatformConventions.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const wchar_t* input;
    const wchar_t* output;
};

TEST(LinuxPlatformConventions, ConfigurationFileNameKeepsTheWholeName) {
    const TextCase cases[] = {
        {L"/opt/myapp/bin/my.app", L"my.app.cfg"},
        {L"/opt/myapp/bin/MyApp", L"MyApp.cfg"},
        {L"/opt/my.app/MyApp", L"MyApp.cfg"},
        {L"/opt/myapp/MyApp.exe", L"MyApp.exe.cfg"},
        {L"MyApp", L"MyApp.cfg"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(PlatformConventions::cfgFileName(c.input), c.output) << c.input;
    }
}

struct ListCase {
    const wchar_t* list;
    bool contains;
};

TEST(LinuxPlatformConventions, LibraryPathListsAreComparedExactly) {
    const wchar_t* const entry = L"/opt/hello/lib/app";
    const ListCase cases[] = {
        {L"/opt/hello/lib/app", true},
        {L"/usr/lib:/opt/hello/lib/app:/lib", true},
        {L"/usr/lib:/opt/hello/lib/app", true},
        {L"/opt/Hello/lib/app", false},
        {L"/opt/hello/lib/app/", false},
        {L"/opt/hello/lib/app/:/usr/lib", false},
        {L"/opt/hello/lib/app;/usr/lib", false},
        {L" /opt/hello/lib/app", false},
        {L"", false},
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(PlatformConventions::searchListContains(c.list, entry), c.contains) << c.list;
    }
}

TEST(LinuxPlatformConventions, EmptyListGivesTheEntryAlone) {
    EXPECT_EQ(PlatformConventions::appendToSearchList(L"", L"/opt/a/lib/app"), L"/opt/a/lib/app");
    EXPECT_EQ(PlatformConventions::appendToSearchList(L"/usr/lib", L"/opt/a/lib/app"),
              L"/usr/lib:/opt/a/lib/app");
}

} // namespace
