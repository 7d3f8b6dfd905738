// The launcher's facts of the platform against those that the tests wrote down
// by hand for it (tests/<platform>/support), field by field, so that a fact that
// changes on one side alone fails here by its name.
#include "Platform.h"

#include <gtest/gtest.h>

#include "PlatformFacts.h"

namespace {

// Each fact as a value that the test compares and prints.
template <typename Value> Value valueOf(Value value) {
    return value;
}

WideString valueOf(const wchar_t* text) {
    return text == nullptr ? WideString(L"(null)") : WideString(L"\"") + text + L"\"";
}

WideString valueOf(const Platform::UserConfigRoot& root) {
    return valueOf(root.variable) + L", " + valueOf(root.subdirectory) +
           (root.alwaysSet ? L", always set" : L", may be unset");
}

template <typename Item, size_t capacity>
StringArray valueOf(const Platform::FixedList<Item, capacity>& list) {
    StringArray values;
    for (const Item& item : list) {
        values.push_back(valueOf(item));
    }
    return values;
}

#define EXPECT_SAME_FACT(field)                                                                    \
    EXPECT_EQ(valueOf(Platform::facts.field), valueOf(test::platform::facts.field))                \
        << "Platform::Facts::" #field " of the launcher (left) and of the tests (right)"

TEST(PlatformFacts, AreTheOnesTheTestsWroteDownForThisPlatform) {
    EXPECT_SAME_FACT(pathSeparators);
    EXPECT_SAME_FACT(pathListSeparator);
    EXPECT_SAME_FACT(rootsAreDrives);
    EXPECT_SAME_FACT(fileNameComparison);
    EXPECT_SAME_FACT(cfgFileNameDropsExtension);
    EXPECT_SAME_FACT(librarySearchVariable);
    EXPECT_SAME_FACT(emptySearchListKeepsSeparator);
    EXPECT_SAME_FACT(launcherLibraryCandidates);
    EXPECT_SAME_FACT(serverJvmLibrary);
    EXPECT_SAME_FACT(splashScreenLibrary);
    EXPECT_SAME_FACT(userConfigRoots);
}

} // namespace
