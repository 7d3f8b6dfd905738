// Tests of the image layout around a Windows launcher.
#include "LaunchSequence.h"

#include <gtest/gtest.h>

namespace {

TEST(WinLaunchSequence, ImageLayoutAroundTheLauncher) {
    const struct {
        const wchar_t* launcher;
        const wchar_t* root;
        const wchar_t* appDir;
        const wchar_t* runtimeDir;
    } cases[] = {
        {L"C:\\Apps\\Hello\\Hello.exe", L"C:\\Apps\\Hello", L"C:\\Apps\\Hello\\app",
         L"C:\\Apps\\Hello\\runtime"},
        // At the root of a drive the image root is that root, never "C:" (the
        // current directory of the drive).
        {L"C:\\Hello.exe", L"C:\\", L"C:\\app", L"C:\\runtime"},
        {L"C:/Hello.exe", L"C:\\", L"C:\\app", L"C:\\runtime"},
        {L"\\\\?\\C:\\Hello.exe", L"\\\\?\\C:\\", L"\\\\?\\C:\\app", L"\\\\?\\C:\\runtime"},
        {L"\\\\server\\share\\Hello.exe", L"\\\\server\\share", L"\\\\server\\share\\app",
         L"\\\\server\\share\\runtime"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tstrings::encodeUtf8(c.launcher));
        const ImageLayout layout = imageLayoutOf(c.launcher);
        EXPECT_EQ(layout.root, c.root);
        EXPECT_EQ(layout.appDir, c.appDir);
        EXPECT_EQ(layout.runtimeDir, c.runtimeDir);
        EXPECT_EQ(layout.launcherDir, c.root);
    }
}

} // namespace
