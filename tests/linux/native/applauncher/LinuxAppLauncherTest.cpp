// Tests of the launcher configuration with Linux names and LD_LIBRARY_PATH rules.
#include "AppLauncher.h"

#include <gtest/gtest.h>

#include "CfgFile.h"
#include "EnvGuard.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "TestFiles.h"

namespace {

// Checks how an AppLauncher turns a directory tree, a configuration file and one environment
// variable into a JVM launcher. The fixture lays out a small image in a temporary directory, and
// launcher() builds a fresh AppLauncher over it at each call. A test can therefore change the
// variable or rewrite the configuration, call launcher() again and see the effect. The variable
// belongs to the whole process, so a test sets it before the call that is to read it.
const wchar_t* const libVariable = L"TARVIK_TEST_LIBRARY_PATH";

// <root>/my.app with <root>/app/my.app.cfg and <root>/runtime/lib/libjli.so.
class LinuxAppLauncherTest : public ::testing::Test {
protected:
    LinuxAppLauncherTest() {
        // A value inherited from the shell that runs the tests would otherwise show up in the
        // expected lists.
        environment.unset(libVariable);
        root.write(L"my.app", "");
        root.write(L"app/my.app.cfg", "[Application]\napp.mainclass=Main\n");
        root.write(L"runtime/lib/libjli.so", "");
    }

    AppLauncher launcher() const {
        // The empty list stands for no command line arguments, so what createJvmLauncher() passes
        // on comes from the configuration alone.
        AppLauncher launcher({}, FileUtils::joinPath(root.path(), L"my.app"));
        launcher.setImageRoot(root.path())
            .addJvmLibName(L"lib/libjli.so")
            .addJvmLibName(L"lib/jli/libjli.so")
            .setAppDir(appDir())
            .setLibEnvVariableName(libVariable)
            .setDefaultRuntimePath(FileUtils::joinPath(root.path(), L"runtime"));
        return launcher;
    }

    WideString appDir() const { return FileUtils::joinPath(root.path(), L"app"); }

    test::EnvGuard environment;
    test::TempDir root;
};

TEST_F(LinuxAppLauncherTest, ConfigurationFileNameKeepsTheWholeLauncherName) {
    EXPECT_EQ(launcher().getCfgFilePath(), FileUtils::joinPath(appDir(), L"my.app.cfg"));
    // The main class is last because neither the command line nor the configuration gives
    // arguments to follow it.
    EXPECT_EQ(launcher().createJvmLauncher()->arguments().back(), L"Main");
}

TEST_F(LinuxAppLauncherTest, UnsetOrEmptyVariableGivesTheAppDirAlone) {
    EXPECT_EQ(launcher().createJvmLauncher()->environmentValues(), StringArray{appDir()});
    environment.set(libVariable, L"");
    EXPECT_EQ(launcher().createJvmLauncher()->environmentValues(), StringArray{appDir()});
}

TEST_F(LinuxAppLauncherTest, EntryInOtherLetterCaseIsAnotherDirectory) {
    // The last entry differs from appDir() only in APP against app, so the list must come back
    // unchanged with ":" and the real directory appended.
    const WideString list = L"/usr/lib:" + root.path() + L"/APP";
    environment.set(libVariable, list);
    EXPECT_FALSE(launcher().libEnvVariableContainsAppDir());
    EXPECT_EQ(launcher().createJvmLauncher()->environmentValues(),
              StringArray{list + L":" + appDir()});
}

TEST_F(LinuxAppLauncherTest, EntryWithTrailingSlashDoesNotCount) {
    environment.set(libVariable, appDir() + L"/");
    EXPECT_FALSE(launcher().libEnvVariableContainsAppDir());
    environment.set(libVariable, L"/usr/lib:" + appDir());
    EXPECT_TRUE(launcher().libEnvVariableContainsAppDir());
}

TEST_F(LinuxAppLauncherTest, SecondLibraryCandidateIsFoundWhenTheFirstIsMissing) {
    root.write(L"other/lib/jli/libjli.so", "");
    // The configured runtime holds only lib/jli/libjli.so, so the first name given in launcher()
    // finds nothing there. The default runtime does have lib/libjli.so, and the expected path
    // shows that it is not used instead.
    root.write(L"app/my.app.cfg", "[Application]\napp.runtime=$ROOTDIR/other\n");
    EXPECT_EQ(launcher().createJvmLauncher()->libraryPath(),
              root.path() + L"/other/lib/jli/libjli.so");
}

// A launcher at the root of the file system lies in "/", not in the current
// directory.
TEST_F(LinuxAppLauncherTest, BinDirOfALauncherAtTheRootIsTheRoot) {
    root.write(L"app/Hello.cfg", "[Application]\napp.mainjar=$BINDIR\n");
    // The fixture creates no /Hello; the path only supplies the name Hello.cfg and the directory
    // that $BINDIR becomes.
    AppLauncher launcher({}, L"/Hello");
    launcher.setAppDir(appDir());
    const std::unique_ptr<CfgFile> config = launcher.createCfgFile();
    const CfgFile::Properties& application =
        config->getProperties(CfgFile::SectionName::Application);
    EXPECT_EQ(CfgFile::asString(*application.find(CfgFile::PropertyName::mainJar)), L"/");
}

} // namespace
