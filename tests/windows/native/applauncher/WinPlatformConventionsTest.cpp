// Tests of the Windows configuration file names and PATH lists.
#include "PlatformConventions.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const wchar_t* input;
    const wchar_t* output;
};

TEST(WinPlatformConventions, ConfigurationFileNameDropsTheExtension) {
    const TextCase cases[] = {
        {L"C:\\Apps\\MyApp.exe", L"MyApp.cfg"}, {L"C:\\Apps\\My.App.exe", L"My.App.cfg"},
        {L"C:\\Apps\\MyApp", L"MyApp.cfg"},     {L"C:\\d.x\\MyApp", L"MyApp.cfg"},
        {L"C:/Apps/MyApp.EXE", L"MyApp.cfg"},   {L"MyApp.exe", L"MyApp.cfg"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(PlatformConventions::cfgFileName(c.input), c.output) << c.input;
    }
}

struct ListCase {
    const wchar_t* list;
    bool contains;
};

TEST(WinPlatformConventions, PathListsAreComparedWithoutLetterCase) {
    const wchar_t* const entry = L"C:\\Apps\\Hello\\app";
    const ListCase cases[] = {
        {L"C:\\Apps\\Hello\\app", true},
        {L"c:\\APPS\\hello\\APP", true},
        {L"C:\\Windows;c:\\apps\\hello\\app;C:\\Tools", true},
        {L"C:\\Windows;C:\\Apps\\Hello\\app", true},
        {L"C:\\Apps\\Hello\\app\\", false},
        {L"C:\\Apps\\Hello\\app\\;C:\\Windows", false},
        {L"C:/Apps/Hello/app", false},
        {L" C:\\Apps\\Hello\\app", false},
        {L"C:\\Apps\\Hello", false},
        {L"", false},
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(PlatformConventions::searchListContains(c.list, entry), c.contains) << c.list;
    }
}

TEST(WinPlatformConventions, AppendingAlwaysAddsTheSeparator) {
    EXPECT_EQ(PlatformConventions::appendToSearchList(L"C:\\Windows", L"C:\\A\\app"),
              L"C:\\Windows;C:\\A\\app");
    EXPECT_EQ(PlatformConventions::appendToSearchList(L"C:\\Windows;", L"C:\\A\\app"),
              L"C:\\Windows;;C:\\A\\app");
    EXPECT_EQ(PlatformConventions::appendToSearchList(L"", L"C:\\A\\app"), L";C:\\A\\app");
}

} // namespace
