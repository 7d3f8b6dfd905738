// Tests of the launch sequence's steps that hold on every platform.
#include "LaunchSequence.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "LogCapture.h"
#include "PlatformFacts.h"

namespace {

using test::platform::absolutePath;
using test::platform::userConfigRoots;

// The lookup directory under `value` (a slash path) of the given root for the
// package "hello".
WideString lookupDir(const WideString& value, const test::platform::UserConfigRoot& root) {
    const WideString subdirectory = root.subdirectory;
    return absolutePath(value + (subdirectory.empty() ? L"" : L"/" + subdirectory) + L"/hello");
}

// What a root's variable holds in one case.
enum class RootState { directory, empty, unset };
constexpr RootState rootStates[] = {RootState::directory, RootState::empty, RootState::unset};

const char* nameOf(RootState state) {
    switch (state) {
    case RootState::directory:
        return "a directory";
    case RootState::empty:
        return "empty";
    case RootState::unset:
        return "unset";
    }
    return "?";
}

// Every combination of the states over the platform's roots, the first root's
// state changing fastest.
std::vector<std::vector<RootState>> everyRootStateCombination() {
    std::vector<std::vector<RootState>> combinations{{}};
    for (size_t root = 0; root < userConfigRoots.size(); ++root) {
        std::vector<std::vector<RootState>> longer;
        for (const RootState state : rootStates) {
            for (std::vector<RootState> combination : combinations) {
                combination.push_back(state);
                longer.push_back(std::move(combination));
            }
        }
        combinations = std::move(longer);
    }
    return combinations;
}

// The platform's roots, each set to a directory of its own, set empty or unset:
// only the ones set to a directory give a lookup directory, in the roots' order,
// and an unset variable is reported where the platform expects it to be set.
TEST(LaunchSequence, UserLookupDirsComeFromTheSetRootsInTheirOrder) {
    ASSERT_FALSE(userConfigRoots.empty());
    size_t casesListingEveryRoot = 0;
    for (const std::vector<RootState>& states : everyRootStateCombination()) {
        testing::Message trace;
        test::EnvGuard env;
        StringArray expected;
        size_t expectedErrors = 0;
        for (size_t i = 0; i < states.size(); ++i) {
            const test::platform::UserConfigRoot& root = userConfigRoots[i];
            trace << tstrings::encodeUtf8(root.variable) << " " << nameOf(states[i]) << "; ";
            if (states[i] == RootState::unset) {
                env.unset(root.variable);
                expectedErrors += root.alwaysSet ? 1 : 0;
            } else if (states[i] == RootState::empty) {
                env.set(root.variable, L"");
            } else {
                const WideString value = L"/x/root" + std::to_wstring(i);
                env.set(root.variable, absolutePath(value));
                expected.push_back(lookupDir(value, root));
            }
        }
        SCOPED_TRACE(trace);
        casesListingEveryRoot += expected.size() == userConfigRoots.size() ? 1 : 0;
        test::LogCapture capture;
        EXPECT_EQ(userCfgFileLookupDirs(L"hello"), expected);
        EXPECT_EQ(capture.messages(L"ERROR").size(), expectedErrors);
    }
    EXPECT_EQ(casesListingEveryRoot, size_t(1));
}

} // namespace
