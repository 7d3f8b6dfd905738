// Tests of the image layout and the per-user configuration directories of a Windows launcher.
#include "LaunchSequence.h"

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "LogCapture.h"
#include "PlatformConventions.h"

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
        EXPECT_EQ(PlatformConventions::launcherDirectory(c.launcher), c.root);
    }
}

// The per-user configuration directories of a package "hello": LOCALAPPDATA's
// first, then APPDATA's; an unset variable is reported and left out.
TEST(WinLaunchSequence, UserLookupDirsComeFromLocalAppDataThenAppData) {
    const struct {
        const wchar_t* localAppData;
        const wchar_t* appData;
        StringArray dirs;
        size_t errors;
    } cases[] = {
        {L"C:\\L", L"C:\\R", {L"C:\\L\\hello", L"C:\\R\\hello"}, 0},
        {nullptr, L"C:\\R", {L"C:\\R\\hello"}, 1},
        {L"C:\\L", nullptr, {L"C:\\L\\hello"}, 1},
        {nullptr, nullptr, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        test::EnvGuard env;
        for (const auto& variable : {std::make_pair(L"LOCALAPPDATA", c.localAppData),
                                     std::make_pair(L"APPDATA", c.appData)}) {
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
