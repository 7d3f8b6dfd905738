// Tests of the launcher configuration with this platform's names and library
// search list rules (tests/support/PlatformFacts.h): the configuration file
// name, the platform's Java launcher library, letter case and the empty list.
#include "AppLauncher.h"

#include <cwctype>

#include <gtest/gtest.h>

#include "CfgFile.h"
#include "EnvGuard.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "LaunchSequence.h"
#include "PlatformFacts.h"
#include "TestFiles.h"

namespace {

// The launch description of the launcher's own configuration file, as a start
// makes it.
std::unique_ptr<Jvm> jvmOf(const AppLauncher& launcher) {
    return launcher.createJvmLauncher(*launcher.createCfgFile());
}

namespace platform = test::platform;
using FileUtils::joinPath;

const wchar_t* const libVariable = L"TARVIK_TEST_LIBRARY_PATH";

// Every ASCII letter in the other case.
WideString otherLetterCase(const WideString& text) {
    WideString result = text;
    for (wchar_t& unit : result) {
        if (unit < 0x80 && std::iswlower(unit)) {
            unit = static_cast<wchar_t>(std::towupper(unit));
        } else if (unit < 0x80 && std::iswupper(unit)) {
            unit = static_cast<wchar_t>(std::towlower(unit));
        }
    }
    return result;
}

// <root>/My.App<suffix> with <root>/app/My.App.cfg and the platform's Java
// launcher library in <root>/runtime.
class AppLauncherPlatformRules : public ::testing::Test {
protected:
    AppLauncherPlatformRules() {
        environment.unset(libVariable);
        root.write(launcherName(), "");
        root.write(joinPath(L"app", L"My.App.cfg"), "[Application]\napp.mainclass=Main\n");
        root.write(joinPath(L"runtime", platform::runtimeLibraryCandidates().front()), "");
    }

    static WideString launcherName() { return WideString(L"My.App") + platform::executableSuffix; }

    AppLauncher launcher() const {
        AppLauncher launcher({}, joinPath(root.path(), launcherName()));
        launcher.setImageRoot(root.path()).setLauncherDir(root.path());
        for (const WideString& candidate : platform::runtimeLibraryCandidates()) {
            launcher.addJvmLibName(candidate);
        }
        launcher.setAppDir(appDir())
            .setLibEnvVariableName(libVariable)
            .setDefaultRuntimePath(joinPath(root.path(), L"runtime"));
        return launcher;
    }

    WideString appDir() const { return joinPath(root.path(), L"app"); }
    // A list of another directory and then `entry`.
    static WideString listEndingWith(const WideString& entry) {
        return platform::absolutePath(L"/usr/lib") + platform::listSeparator + entry;
    }

    test::EnvGuard environment;
    test::TempDir root;
};

// Windows drops the ".exe" of My.App.exe, Linux keeps the whole name My.App;
// neither drops the ".App".
TEST_F(AppLauncherPlatformRules, ConfigurationFileNameDropsOnlyTheProgramSuffix) {
    EXPECT_EQ(launcher().getCfgFilePath(), joinPath(appDir(), L"My.App.cfg"));
    EXPECT_EQ(jvmOf(launcher())->arguments().back(), L"Main");
}

TEST_F(AppLauncherPlatformRules, UnsetOrEmptyVariableGetsTheAppDirAfterTheSeparatorRule) {
    const WideString expected = platform::appendToEmptySearchListWritesTheSeparator
                                    ? platform::listSeparator + appDir()
                                    : appDir();
    EXPECT_EQ(jvmOf(launcher())->environmentValues(), StringArray{expected});
    environment.set(libVariable, L"");
    EXPECT_EQ(jvmOf(launcher())->environmentValues(), StringArray{expected});
}

// Windows takes an entry in other letter case for the same directory, Linux
// for another one.
TEST_F(AppLauncherPlatformRules, EntryInOtherLetterCaseCountsAsThePlatformSays) {
    const WideString list = listEndingWith(otherLetterCase(appDir())) + platform::listSeparator +
                            platform::absolutePath(L"/tools");
    environment.set(libVariable, list);
    EXPECT_EQ(launcher().libEnvVariableContainsAppDir(), platform::searchListIgnoresLetterCase);
    const std::unique_ptr<Jvm> jvm = jvmOf(launcher());
    if (platform::searchListIgnoresLetterCase) {
        EXPECT_TRUE(jvm->environmentNames().empty());
    } else {
        EXPECT_EQ(jvm->environmentValues(), StringArray{list + platform::listSeparator + appDir()});
    }
}

TEST_F(AppLauncherPlatformRules, EntryWithTrailingPathSeparatorDoesNotCount) {
    const WideString list = listEndingWith(appDir() + FileUtils::preferredPathSeparator());
    environment.set(libVariable, list);
    EXPECT_FALSE(launcher().libEnvVariableContainsAppDir());
    EXPECT_EQ(jvmOf(launcher())->environmentValues(),
              StringArray{list + platform::listSeparator + appDir()});
    environment.set(libVariable, listEndingWith(appDir()));
    EXPECT_TRUE(launcher().libEnvVariableContainsAppDir());
}

// On Linux the library is looked for in two places: the later one is found
// when the earlier is missing.
TEST_F(AppLauncherPlatformRules, LastLibraryCandidateOfTheConfiguredRuntimeIsFound) {
    const WideString last = platform::runtimeLibraryCandidates().back();
    root.write(joinPath(L"other", last), "");
    const WideString runtime =
        L"$ROOTDIR" + WideString(1, FileUtils::preferredPathSeparator()) + L"other";
    root.write(joinPath(L"app", L"My.App.cfg"),
               "[Application]\napp.runtime=" + tstrings::encodeUtf8(runtime) + "\n");
    EXPECT_EQ(jvmOf(launcher())->libraryPath(), joinPath(joinPath(root.path(), L"other"), last));
}

// A launcher at the root of the file system lies in that root ("/", "C:\"),
// not in the current directory (of the drive); its directory macros are "/" and
// "C:", the parent path of "C:\Hello.exe", so that "$ROOTDIR\data" is "C:\data".
TEST_F(AppLauncherPlatformRules, BinDirAndRootDirOfALauncherAtTheRoot) {
    const WideString separator(1, FileUtils::preferredPathSeparator());
    root.write(joinPath(L"app", L"Hello.cfg"),
               "[Application]\napp.mainjar=$BINDIR\napp.mainclass=$ROOTDIR\n"
               "app.splash=$ROOTDIR" +
                   tstrings::encodeUtf8(separator) + "data\n");
    const WideString launcherPath =
        platform::fileSystemRoot + (L"Hello" + WideString(platform::executableSuffix));
    const ImageLayout layout = imageLayoutOf(launcherPath);
    AppLauncher launcher({}, launcherPath);
    launcher.setAppDir(appDir()).setImageRoot(layout.root).setLauncherDir(layout.launcherDir);
    const std::unique_ptr<CfgFile> config = launcher.createCfgFile();
    const CfgFile::Properties& application =
        config->getProperties(CfgFile::SectionName::Application);
    EXPECT_EQ(CfgFile::asString(*application.find(CfgFile::PropertyName::mainJar)),
              platform::fileSystemRootMacroValue);
    EXPECT_EQ(CfgFile::asString(*application.find(CfgFile::PropertyName::mainClass)),
              platform::fileSystemRootMacroValue);
    EXPECT_EQ(CfgFile::asString(*application.find(CfgFile::PropertyName::splash)),
              platform::fileSystemRootMacroValue + separator + L"data");
}

} // namespace
