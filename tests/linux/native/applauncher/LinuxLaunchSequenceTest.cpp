// Tests of the image layout and the per-user configuration directories of a Linux launcher.
#include "LaunchSequence.h"

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "LogCapture.h"
#include "PlatformConventions.h"

namespace {

TEST(LinuxLaunchSequence, ImageLayoutAroundTheLauncher) {
    const struct {
        const wchar_t* launcher;
        const wchar_t* root;
    } cases[] = {
        {L"/opt/hello/Hello", L"/opt/hello"},
        {L"/opt/Hello", L"/opt"},
        // At the root of the file system the image root is "/", never the current
        // directory.
        {L"/Hello", L"/"},
        {L"//Hello", L"/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tstrings::encodeUtf8(c.launcher));
        const ImageLayout layout = imageLayoutOf(c.launcher);
        const WideString root = c.root;
        const WideString base = root == L"/" ? WideString() : root;
        EXPECT_EQ(layout.root, root);
        EXPECT_EQ(layout.appDir, base + L"/app");
        EXPECT_EQ(layout.runtimeDir, base + L"/runtime");
        EXPECT_EQ(PlatformConventions::launcherDirectory(c.launcher), root);
    }
}

// The per-user configuration directories of a package "hello": XDG_CONFIG_HOME's
// first, then HOME's .config; an unset HOME is reported, an unset
// XDG_CONFIG_HOME is the usual case and is not.
TEST(LinuxLaunchSequence, UserLookupDirsComeFromXdgConfigHomeThenHome) {
    const struct {
        const wchar_t* xdgConfigHome;
        const wchar_t* home;
        StringArray dirs;
        size_t errors;
    } cases[] = {
        {L"/x/conf", L"/home/u", {L"/x/conf/hello", L"/home/u/.config/hello"}, 0},
        {nullptr, L"/home/u", {L"/home/u/.config/hello"}, 0},
        {L"", L"/home/u", {L"/home/u/.config/hello"}, 0},
        {L"/x/conf", nullptr, {L"/x/conf/hello"}, 1},
        {nullptr, L"", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        test::EnvGuard env;
        for (const auto& variable : {std::make_pair(L"XDG_CONFIG_HOME", c.xdgConfigHome),
                                     std::make_pair(L"HOME", c.home)}) {
            if (variable.second) {
                env.set(variable.first, variable.second);
            } else {
                env.unset(variable.first);
            }
        }
        test::LogCapture capture;
        EXPECT_EQ(userCfgFileLookupDirs(L"hello"), c.dirs);
        EXPECT_EQ(capture.messages(L"ERROR").size(), c.errors);
    }
}

} // namespace
