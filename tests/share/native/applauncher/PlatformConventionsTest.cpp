// Tests of the configuration file names and library search lists, with this
// platform's paths, separators and letter-case rule (tests/support/PlatformFacts.h).
// What only one platform has is in tests/<platform>.
#include "PlatformConventions.h"

#include <gtest/gtest.h>

#include "FileUtils.h"
#include "PlatformFacts.h"

namespace {

namespace platform = test::platform;

// The tests build their paths and lists from the facts of the current platform, pass them to
// PlatformConventions and compare the results with texts built the same way. So one set of cases
// covers platforms with different separators, program suffixes and letter-case rules. Where the
// platforms differ in behaviour, a flag from test::platform chooses the expected result.
WideString program(const WideString& slashPath) {
    return platform::absolutePath(slashPath) + platform::executableSuffix;
}

// The entries joined with the platform's list separator.
WideString list(const StringArray& entries) {
    WideString text;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The separator goes before each entry but the first, so a single entry gives just itself
        // and no entries give an empty text.
        text += (i == 0 ? L"" : WideString(1, platform::listSeparator)) + entries[i];
    }
    return text;
}

struct TextCase {
    WideString input;
    WideString output;
};

TEST(PlatformConventions, ConfigurationFileNameDropsOnlyTheProgramSuffix) {
    // Only the program suffix is taken off: My.App keeps its own dot and gives My.App.cfg, not
    // My.cfg. Dots in directory names do not count, and a bare file name works like a full path.
    const TextCase cases[] = {
        {program(L"/opt/myapp/bin/MyApp"), L"MyApp.cfg"},
        {program(L"/opt/myapp/bin/My.App"), L"My.App.cfg"},
        {program(L"/opt/my.app/MyApp"), L"MyApp.cfg"},
        {L"MyApp" + WideString(platform::executableSuffix), L"MyApp.cfg"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(PlatformConventions::cfgFileName(c.input), c.output) << c.input;
    }
}

// Swaps the case of ASCII letters and leaves other characters alone. A path with letters therefore
// comes out as a different text, equal to the first only when letter case is ignored.
WideString otherLetterCase(const WideString& text) {
    WideString result = text;
    for (wchar_t& unit : result) {
        if (unit >= L'a' && unit <= L'z') {
            unit = static_cast<wchar_t>(unit - L'a' + L'A');
        } else if (unit >= L'A' && unit <= L'Z') {
            unit = static_cast<wchar_t>(unit - L'A' + L'a');
        }
    }
    return result;
}

struct ListCase {
    WideString list;
    bool contains;
};

TEST(PlatformConventions, SearchListEntriesAreComparedWholeWithThePlatformsLetterCaseRule) {
    const WideString entry = platform::absolutePath(L"/opt/hello/lib/app");
    const WideString other = platform::absolutePath(L"/usr/lib");
    const WideString last = platform::absolutePath(L"/lib");
    // The same directory with a separator at its end is a different entry: entries are compared as
    // text, without normalizing paths.
    const WideString trailing = entry + FileUtils::preferredPathSeparator();
    const bool ignoresCase = platform::searchListIgnoresLetterCase;
    // The entry is looked for alone, in the middle and at the end of a list. A leading blank or a
    // mere parent directory, which is a prefix of the entry, must not match.
    const ListCase cases[] = {
        {entry, true},
        {list({other, entry, last}), true},
        {list({other, entry}), true},
        {otherLetterCase(entry), ignoresCase},
        {list({other, otherLetterCase(entry), last}), ignoresCase},
        {trailing, false},
        {list({trailing, other}), false},
        {L" " + entry, false},
        {platform::absolutePath(L"/opt/hello/lib"), false},
        {L"", false},
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(PlatformConventions::searchListContains(c.list, entry), c.contains) << c.list;
    }
}

TEST(PlatformConventions,
     AppendingWritesTheSeparatorAfterAnyListAndAfterAnEmptyOneWhereThePlatformSays) {
    const WideString entry = platform::absolutePath(L"/opt/a/lib/app");
    const WideString other = platform::absolutePath(L"/usr/lib");
    EXPECT_EQ(PlatformConventions::appendToSearchList(other, entry), list({other, entry}));
    // Where the flag is set, an empty list gives the separator followed by the entry, otherwise
    // the entry alone.
    EXPECT_EQ(PlatformConventions::appendToSearchList(L"", entry),
              platform::appendToEmptySearchListWritesTheSeparator ? platform::listSeparator + entry
                                                                  : entry);
}

} // namespace
