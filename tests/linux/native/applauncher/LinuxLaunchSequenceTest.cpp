// Tests of the image layout around a Linux launcher.
#include "LaunchSequence.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(layout.launcherDir, root);
    }
}

} // namespace
