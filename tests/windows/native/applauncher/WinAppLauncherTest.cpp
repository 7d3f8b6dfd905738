// Tests of the launcher configuration with Windows names and PATH rules.
#include "AppLauncher.h"

#include <gtest/gtest.h>

#include "CfgFile.h"
#include "EnvGuard.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "TestFiles.h"

namespace {

// The tests lay out a small application image in a temporary directory, set or unset this one
// environment variable, and read back what the launcher makes of both: the configuration path, the
// JVM arguments and the environment changes. The variable takes the place of PATH, so the test
// process keeps its real search path.
const wchar_t* const libVariable = L"TARVIK_TEST_LIBRARY_PATH";

// <root>\My.App.exe with <root>\app\My.App.cfg and <root>\runtime\bin\jli.dll.
class WinAppLauncherTest : public ::testing::Test {
protected:
    WinAppLauncherTest() {
        environment.unset(libVariable);
        root.write(L"My.App.exe", "");
        root.write(L"app\\My.App.cfg", "[Application]\napp.mainclass=Main\n");
        root.write(L"runtime\\bin\\jli.dll", "");
    }

    // Gives a fresh launcher at each call, so a test may change the variable between two calls
    // without state left from the first.
    AppLauncher launcher() const {
        AppLauncher launcher({}, FileUtils::joinPath(root.path(), L"My.App.exe"));
        launcher.setImageRoot(root.path())
            .addJvmLibName(L"bin\\jli.dll")
            .setAppDir(appDir())
            .setLibEnvVariableName(libVariable)
            .setDefaultRuntimePath(FileUtils::joinPath(root.path(), L"runtime"));
        return launcher;
    }

    WideString appDir() const { return FileUtils::joinPath(root.path(), L"app"); }

    test::EnvGuard environment;
    test::TempDir root;
};

TEST_F(WinAppLauncherTest, ConfigurationFileNameDropsTheLauncherExtension) {
    EXPECT_EQ(launcher().getCfgFilePath(), FileUtils::joinPath(appDir(), L"My.App.cfg"));
    // The configuration names no application arguments, so the main class is the last element.
    EXPECT_EQ(launcher().createJvmLauncher()->arguments().back(), L"Main");
}

TEST_F(WinAppLauncherTest, PathEntryInOtherLetterCaseCountsAsTheAppDir) {
    environment.set(libVariable, L"C:\\Windows;" + tstrings::lowerCase(appDir()) + L";C:\\Tools");
    EXPECT_TRUE(launcher().libEnvVariableContainsAppDir());
    // The directory is already listed, so the child's environment needs no change.
    EXPECT_TRUE(launcher().createJvmLauncher()->environmentNames().empty());
}

TEST_F(WinAppLauncherTest, PathEntryWithTrailingSeparatorDoesNotCount) {
    const WideString path = L"C:\\Windows;" + appDir() + L"\\";
    environment.set(libVariable, path);
    EXPECT_FALSE(launcher().libEnvVariableContainsAppDir());
    // The entry ending in a backslash differs from the directory as text, so the directory is
    // appended again: "C:\Windows;<app>\;<app>".
    EXPECT_EQ(launcher().createJvmLauncher()->environmentValues(),
              StringArray{path + L";" + appDir()});
}

TEST_F(WinAppLauncherTest, UnsetOrEmptyPathGivesSeparatorAndAppDir) {
    // The fixture's constructor has unset the variable; the separator is written even with nothing
    // before it, giving ";<app>".
    EXPECT_EQ(launcher().createJvmLauncher()->environmentValues(), StringArray{L";" + appDir()});
    environment.set(libVariable, L"");
    EXPECT_EQ(launcher().createJvmLauncher()->environmentValues(), StringArray{L";" + appDir()});
}

// A launcher at the root of a drive lies in "C:\\", not in "C:" (the current
// directory of the drive).
TEST_F(WinAppLauncherTest, BinDirOfALauncherAtTheRootIsTheRoot) {
    root.write(L"app\\Hello.cfg", "[Application]\napp.mainjar=$BINDIR\n");
    // Nothing has to exist at C:\: the name Hello.cfg follows from Hello.exe, and its directory
    // from setAppDir().
    AppLauncher launcher({}, L"C:\\Hello.exe");
    launcher.setAppDir(appDir());
    const std::unique_ptr<CfgFile> config = launcher.createCfgFile();
    const CfgFile::Properties& application =
        config->getProperties(CfgFile::SectionName::Application);
    EXPECT_EQ(CfgFile::asString(*application.find(CfgFile::PropertyName::mainJar)), L"C:\\");
}

} // namespace
