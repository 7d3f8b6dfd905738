// Tests of the launch sequence's steps that hold on every platform.
#include "LaunchSequence.h"

#include <optional>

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

// The platform's two roots, each set to a directory, set empty or unset: only
// the set ones give a lookup directory, in the roots' order, and an unset
// variable is reported where the platform expects it to be set.
TEST(LaunchSequence, UserLookupDirsComeFromTheSetRootsInTheirOrder) {
    const std::optional<WideString> unset;
    const struct {
        std::optional<WideString> first;
        std::optional<WideString> second;
        bool firstListed;
        bool secondListed;
    } cases[] = {
        {WideString(L"/x/first"), WideString(L"/x/second"), true, true},
        {unset, WideString(L"/x/second"), false, true},
        {WideString(), WideString(L"/x/second"), false, true},
        {WideString(L"/x/first"), unset, true, false},
        {WideString(), WideString(), false, false},
        {unset, unset, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        test::EnvGuard env;
        const std::optional<WideString> values[] = {c.first, c.second};
        StringArray expected;
        size_t expectedErrors = 0;
        for (size_t i = 0; i < 2; ++i) {
            if (!values[i]) {
                env.unset(userConfigRoots[i].variable);
                const bool reported =
                    i == 1 || test::platform::unsetFirstUserConfigVariableIsReported;
                expectedErrors += reported ? 1 : 0;
                continue;
            }
            const WideString value = values[i]->empty() ? L"" : absolutePath(*values[i]);
            env.set(userConfigRoots[i].variable, value);
            if (!value.empty()) {
                expected.push_back(lookupDir(*values[i], userConfigRoots[i]));
            }
        }
        EXPECT_EQ(expected.size(), size_t(c.firstListed) + size_t(c.secondListed));
        test::LogCapture capture;
        EXPECT_EQ(userCfgFileLookupDirs(L"hello"), expected);
        EXPECT_EQ(capture.messages(L"ERROR").size(), expectedErrors);
    }
}

} // namespace
