// Tests of the launcher configuration: where the configuration file is looked
// up, its macros, the Java launcher library and the JVM launch description.
#include "AppLauncher.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "CfgFile.h"
#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "LogCapture.h"
#include "SysInfo.h"
#include "TestFiles.h"

namespace {

// The launch description of the launcher's own configuration file, as a start
// makes it.
std::unique_ptr<Jvm> jvmOf(const AppLauncher& launcher) {
    // The configuration is a temporary that is gone when this statement ends, so the tests read
    // the returned description after its source was destroyed. The file is read anew on every
    // call, which lets a test change the image between two calls.
    return launcher.createJvmLauncher(*launcher.createCfgFile());
}

using FileUtils::joinPath;

// The library search variable of these tests, so that the process's own PATH
// or LD_LIBRARY_PATH stays untouched.
const wchar_t* const libVariable = L"TARVIK_TEST_LIBRARY_PATH";

// An application image in a temporary directory: <root>/MyApp (a launcher name
// without extension reads MyApp.cfg on every platform), <root>/app and a runtime
// whose Java launcher library is an empty file.
class Image {
public:
    // Creates neither a configuration file nor a runtime. A test that needs them calls writeCfg
    // and addRuntime first; the tests of missing files rely on their absence.
    Image() {
        root.write(L"MyApp", "");
        root.makeDirectory(L"app");
    }

    WideString path(const WideString& relative) const { return joinPath(root.path(), relative); }
    WideString launcherPath() const { return path(L"MyApp"); }
    WideString appDir() const { return path(L"app"); }
    WideString runtimeDir() const { return path(L"runtime"); }

    // A runtime directory holding the candidate library `jliName`.
    WideString addRuntime(const WideString& relative, const WideString& jliName) const {
        // The library name is itself a relative path, so "runtime" with firstJli gives
        // <root>/runtime/lib/first-jli, while the runtime directory <root>/runtime is what the
        // caller gets back.
        root.write(joinPath(relative, jliName), "");
        return path(relative);
    }

    WideString writeCfg(const std::string& content) const {
        return root.write(joinPath(L"app", L"MyApp.cfg"), content);
    }

    AppLauncher launcher(const StringArray& args = {}) const {
        // The image root and the launcher directory are the same here, so $ROOTDIR and $BINDIR
        // expand alike unless a test sets them apart. The candidates are added in the order in
        // which they are to be tried.
        AppLauncher launcher(args, launcherPath());
        launcher.setImageRoot(root.path())
            .setLauncherDir(root.path())
            .addJvmLibName(firstJli)
            .addJvmLibName(secondJli)
            .setAppDir(appDir())
            .setLibEnvVariableName(libVariable)
            .setDefaultRuntimePath(runtimeDir());
        return launcher;
    }

    test::TempDir root;
    // Paths relative to a runtime directory. Made-up names and empty files are enough, because the
    // tests look at the chosen path and do not load the library.
    const WideString firstJli = joinPath(L"lib", L"first-jli");
    const WideString secondJli = joinPath(L"lib", L"second-jli");
};

// Runs the action and returns the message of the launcher error it raises. An action that raises
// nothing is recorded as a failure, but the test goes on with an empty text; FAIL() could not be
// used here, as it returns without a value. Exceptions of other types pass through to the caller.
std::string plainMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const JpErrorBase& error) {
        return error.plainMessage();
    }
    ADD_FAILURE() << "nothing raised";
    return std::string();
}

std::vector<WideString> checkRecords(const test::LogCapture& capture) {
    std::vector<WideString> checks;
    for (const WideString& message : capture.messages(L"TRACE")) {
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // prefix test that leaves out records with the text further on.
        if (message.rfind(L"Check [", 0) == 0) {
            checks.push_back(message);
        }
    }
    return checks;
}

class AppLauncherTest : public ::testing::Test {
protected:
    // Every test starts with the variable unset, whatever the calling environment holds; a test
    // that needs a list sets its own.
    AppLauncherTest() { environment.unset(libVariable); }

    test::EnvGuard environment;
    Image image;
};

TEST_F(AppLauncherTest, FileOnlyInTheSecondLookupDirectoryIsFoundAfterCheckingBoth) {
    const WideString left = image.root.makeDirectory(L"left");
    const WideString right = image.root.makeDirectory(L"right");
    const WideString found = image.root.write(joinPath(L"right", L"MyApp.cfg"), "");
    // The application directory has a file as well, so a search that gave up after the first
    // directory would return this one and be noticed.
    image.writeCfg("");
    AppLauncher launcher = image.launcher();
    launcher.addCfgFileLookupDir(left).addCfgFileLookupDir(right);
    test::LogCapture capture;
    EXPECT_EQ(launcher.getCfgFilePath(), found);
    // The records follow the order in which the directories were added: the miss in "left" is
    // recorded before the hit in "right".
    EXPECT_EQ(checkRecords(capture),
              (std::vector<WideString>{L"Check [" + joinPath(left, L"MyApp.cfg") + L"] file exit",
                                       L"Check [" + found + L"] file exit"}));
    // Stops the test before the indexing below if nothing was recorded.
    ASSERT_FALSE(capture.records().empty());
    EXPECT_EQ(capture.records()[0].function, L"AppLauncher::getCfgFilePath");
    EXPECT_EQ(capture.records()[0].file, L"AppLauncher.cpp");
}

TEST_F(AppLauncherTest, FileInTheFirstLookupDirectoryStopsTheSearch) {
    const WideString first = image.root.write(joinPath(L"left", L"MyApp.cfg"), "");
    image.root.write(joinPath(L"right", L"MyApp.cfg"), "");
    AppLauncher launcher = image.launcher();
    launcher.addCfgFileLookupDir(image.path(L"left")).addCfgFileLookupDir(image.path(L"right"));
    test::LogCapture capture;
    EXPECT_EQ(launcher.getCfgFilePath(), first);
    // Both directories hold the file, so a single record proves that the second one was not looked
    // at.
    EXPECT_EQ(checkRecords(capture),
              (std::vector<WideString>{L"Check [" + first + L"] file exit"}));
}

TEST_F(AppLauncherTest, WithoutLookupDirectoriesTheAppDirFileIsTakenUntestedAndUnrecorded) {
    const AppLauncher launcher = image.launcher();
    test::LogCapture capture;
    const WideString path = launcher.getCfgFilePath();
    EXPECT_EQ(path, joinPath(image.appDir(), L"MyApp.cfg"));
    // The path is returned although the file was not written. Its absence shows up later, when
    // createCfgFile tries to open it.
    EXPECT_FALSE(FileUtils::pathExists(path));
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(AppLauncherTest, LookupDirectoriesWithoutTheFileFallBackToTheAppDir) {
    // One directory exists without the file and the other does not exist at all; neither is an
    // error. Both are recorded, and the fallback adds no third check.
    AppLauncher launcher = image.launcher();
    launcher.addCfgFileLookupDir(image.root.makeDirectory(L"empty"))
        .addCfgFileLookupDir(image.path(L"missing"));
    test::LogCapture capture;
    EXPECT_EQ(launcher.getCfgFilePath(), joinPath(image.appDir(), L"MyApp.cfg"));
    EXPECT_EQ(checkRecords(capture).size(), 2u);
}

TEST_F(AppLauncherTest, ConfigurationFileIsNamedAfterTheLauncher) {
    // Built directly, because image.launcher() fixes the launcher path to MyApp. The name has no
    // extension, so nothing is dropped before ".cfg" is added.
    AppLauncher launcher(StringArray(), image.path(L"launcher_tests"));
    launcher.setAppDir(image.appDir());
    EXPECT_EQ(launcher.getCfgFilePath(), joinPath(image.appDir(), L"launcher_tests.cfg"));
}

TEST_F(AppLauncherTest, DirectoryNamedLikeTheFileIsChosenAndFailsToLoad) {
    // The lookup tests for existence, not for a regular file, so the directory wins over the valid
    // file in the application directory. The mistake surfaces on loading, with no second try
    // elsewhere.
    const WideString directory = image.root.makeDirectory(joinPath(L"user", L"MyApp.cfg"));
    image.writeCfg("[Application]\napp.mainclass=Main\n");
    AppLauncher launcher = image.launcher();
    launcher.addCfgFileLookupDir(image.path(L"user"));
    EXPECT_EQ(launcher.getCfgFilePath(), directory);
    const std::string message = plainMessageOf([&] { launcher.createCfgFile(); });
    const std::string expected =
        tstrings::encodeUtf8(L"Error opening \"" + directory + L"\" file: ");
    // Compares the beginning alone, since the reason after "file: " is left open. If the message
    // begins otherwise, the result is npos and the message itself is printed.
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
}

TEST_F(AppLauncherTest, MissingFileFailsToLoad) {
    const std::string message = plainMessageOf([&] { image.launcher().createCfgFile(); });
    const std::string expected = tstrings::encodeUtf8(
        L"Error opening \"" + joinPath(image.appDir(), L"MyApp.cfg") + L"\" file: ");
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
}

TEST_F(AppLauncherTest, LoadedConfigurationHasTheLayoutMacrosExpanded) {
    // The repeated key collects its values in file order, and macros work with and without braces.
    // The last line reads \$APPDIR in the file: the backslash keeps the macro from being expanded
    // and is itself removed.
    const WideString cfgPath = image.writeCfg("[Application]\n"
                                              "app.classpath=$APPDIR/a.jar\n"
                                              "app.classpath=${BINDIR}/b.jar\n"
                                              "app.classpath=$ROOTDIR/c.jar\n"
                                              "app.mainclass=\\$APPDIR\n");
    test::LogCapture capture;
    const std::unique_ptr<CfgFile> config = image.launcher().createCfgFile();
    const CfgFile::Properties& application =
        config->getProperties(CfgFile::SectionName::Application);
    // Checked first because at() throws for a missing key.
    ASSERT_EQ(application.count(CfgFile::PropertyName::classPath), 1u);
    // The slashes are written out instead of using joinPath: expansion replaces the macro and
    // leaves the rest of the value as the file has it, on every platform.
    EXPECT_EQ(application.at(CfgFile::PropertyName::classPath),
              (StringArray{image.appDir() + L"/a.jar", image.root.path() + L"/b.jar",
                           image.root.path() + L"/c.jar"}));
    EXPECT_EQ(CfgFile::asString(*application.find(CfgFile::PropertyName::mainClass)), L"$APPDIR");
    const std::vector<WideString> traces = capture.messages(L"TRACE");
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces[0], L"Launcher config file path: \"" + cfgPath + L"\"");
}

// Each macro has its own source: a layout may put the launcher elsewhere than
// at the image root.
TEST_F(AppLauncherTest, BinDirIsTheLauncherDirectoryAndRootDirTheImageRoot) {
    // The bar cannot belong to a macro name, so it ends $BINDIR and keeps the two results apart.
    // The first case must give "bin|elsewhere".
    image.writeCfg("[Application]\napp.mainjar=$BINDIR|$ROOTDIR\n");
    const struct {
        const wchar_t* launcherDir;
        const wchar_t* imageRoot;
    } cases[] = {{L"bin", L"elsewhere"}, {L"elsewhere", L"bin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(tstrings::encodeUtf8(c.launcherDir));
        AppLauncher launcher = image.launcher();
        launcher.setLauncherDir(c.launcherDir).setImageRoot(c.imageRoot);
        const std::unique_ptr<CfgFile> config = launcher.createCfgFile();
        const CfgFile::Properties& application =
            config->getProperties(CfgFile::SectionName::Application);
        EXPECT_EQ(CfgFile::asString(*application.find(CfgFile::PropertyName::mainJar)),
                  WideString(c.launcherDir) + L"|" + c.imageRoot);
    }
}

TEST_F(AppLauncherTest, MissingLibraryInTheDefaultRuntimeNamesThatDirectory) {
    image.writeCfg("[Application]\napp.mainclass=Main\n");
    test::LogCapture capture;
    // No runtime was added to the image, so neither candidate exists and making the description
    // raises the error.
    const std::string message = plainMessageOf([&] { jvmOf(image.launcher()); });
    EXPECT_EQ(message, tstrings::encodeUtf8(L"Failed to find JVM in \"" + image.runtimeDir() +
                                            L"\" directory."));
    const WideString notFound =
        L"Property \"app.runtime\" not found in \"Application\" section of launcher config file. "
        L"Using Java runtime from \"" +
        image.runtimeDir() + L"\" directory";
    // Looked for among all trace records, because its place among them is not part of the rule.
    const auto traces = capture.messages(L"TRACE");
    EXPECT_NE(std::find(traces.begin(), traces.end(), notFound), traces.end());
}

TEST_F(AppLauncherTest, MissingLibraryInTheConfiguredRuntimeNamesThatDirectory) {
    // The default runtime is complete, so the error proves that a configured runtime without a
    // library is not replaced by the default one.
    image.addRuntime(L"runtime", image.firstJli);
    image.writeCfg("[Application]\napp.runtime=$ROOTDIR/other\n");
    const std::string message = plainMessageOf([&] { jvmOf(image.launcher()); });
    EXPECT_EQ(message, tstrings::encodeUtf8(L"Failed to find JVM in \"" + image.root.path() +
                                            L"/other\" directory."));
}

TEST_F(AppLauncherTest, DefaultRuntimeIsUsedWithoutAppRuntime) {
    const WideString runtime = image.addRuntime(L"runtime", image.firstJli);
    image.writeCfg("");
    EXPECT_EQ(jvmOf(image.launcher())->libraryPath(), joinPath(runtime, image.firstJli));
}

TEST_F(AppLauncherTest, LastAppRuntimeWins) {
    // Both runtimes hold the library, so nothing but the order of the two lines can decide between
    // them.
    image.addRuntime(L"one", image.firstJli);
    const WideString two = image.addRuntime(L"two", image.firstJli);
    image.writeCfg("[Application]\napp.runtime=$ROOTDIR/one\napp.runtime=$ROOTDIR/two\n");
    // The expected path keeps the "/" of the configuration file, whereas addRuntime joins with the
    // platform's separator. The texts can therefore differ for the same place, and the check below
    // makes sure that the library is really there.
    EXPECT_EQ(jvmOf(image.launcher())->libraryPath(),
              joinPath(image.root.path() + L"/two", image.firstJli));
    EXPECT_TRUE(FileUtils::pathExists(joinPath(two, image.firstJli)));
}

TEST_F(AppLauncherTest, LibraryCandidatesAreTriedInOrder) {
    image.writeCfg("");
    // At first the second candidate alone exists and is found after the first one is missed. Once
    // the first is added next to it, the same launcher set-up must choose the first.
    const WideString runtime = image.addRuntime(L"runtime", image.secondJli);
    EXPECT_EQ(jvmOf(image.launcher())->libraryPath(), joinPath(runtime, image.secondJli));
    image.addRuntime(L"runtime", image.firstJli);
    EXPECT_EQ(jvmOf(image.launcher())->libraryPath(), joinPath(runtime, image.firstJli));
}

TEST_F(AppLauncherTest, FirstArgumentIsTheLauncherPath) {
    image.addRuntime(L"runtime", image.firstJli);
    image.writeCfg("[JavaOptions]\njava-options=-Xmx1g\n[Application]\napp.mainclass=Main\n");
    const std::unique_ptr<Jvm> jvm = jvmOf(image.launcher({L"x"}));
    // The launcher path, the Java option, the main class and the argument make at least four,
    // which also keeps the indexes below in range. The option comes straight after the path.
    ASSERT_GE(jvm->arguments().size(), 4u);
    EXPECT_EQ(jvm->arguments()[0], image.launcherPath());
    EXPECT_EQ(jvm->arguments()[1], L"-Xmx1g");
    EXPECT_EQ(jvm->arguments().back(), L"x");
}

TEST_F(AppLauncherTest, CommandLineArgumentsReplaceTheConfiguredOnes) {
    image.addRuntime(L"runtime", image.firstJli);
    image.writeCfg("[Application]\napp.mainclass=Main\n[ArgOptions]\narguments=a\narguments=b\n");
    // The values must arrive as typed: $APPDIR is not expanded, unlike in the configuration file,
    // and "y z" stays one argument.
    const StringArray args{L"x", L"$APPDIR", L"y z"};
    const std::unique_ptr<Jvm> jvm = jvmOf(image.launcher(args));
    const StringArray& jvmArgs = jvm->arguments();
    // Without this guard the unsigned subtraction below would wrap around for a shorter list.
    ASSERT_GE(jvmArgs.size(), 4u);
    // The main class stands just before the three arguments. With the path, one system property,
    // Main and the three arguments there are six entries, and 6 - 4 = 2 is the index of Main.
    EXPECT_EQ(jvmArgs[jvmArgs.size() - 4], L"Main");
    EXPECT_EQ(StringArray(jvmArgs.end() - 3, jvmArgs.end()), args);
    // The command line replaces the configured list as a whole; the two are not merged.
    EXPECT_EQ(std::count(jvmArgs.begin(), jvmArgs.end(), L"a"), 0);
    EXPECT_EQ(std::count(jvmArgs.begin(), jvmArgs.end(), L"b"), 0);
}

TEST_F(AppLauncherTest, WithoutCommandLineArgumentsTheConfiguredOnesStay) {
    image.addRuntime(L"runtime", image.firstJli);
    image.writeCfg("[Application]\napp.mainclass=Main\n[ArgOptions]\narguments=a\narguments=b\n");
    const std::unique_ptr<Jvm> jvm = jvmOf(image.launcher());
    const StringArray& jvmArgs = jvm->arguments();
    ASSERT_GE(jvmArgs.size(), 3u);
    EXPECT_EQ(StringArray(jvmArgs.end() - 3, jvmArgs.end()), (StringArray{L"Main", L"a", L"b"}));
}

TEST_F(AppLauncherTest, CommandLineArgumentsCreateTheMissingArgOptionsSection) {
    image.addRuntime(L"runtime", image.firstJli);
    // The file has no [ArgOptions] section, so there is no configured list to replace, and the
    // argument must still arrive.
    image.writeCfg("[Application]\napp.mainclass=Main\n");
    const std::unique_ptr<Jvm> jvm = jvmOf(image.launcher({L"only"}));
    EXPECT_EQ(jvm->arguments().back(), L"only");
}

TEST_F(AppLauncherTest, GivenConfigurationIsUsedAsACopyWithoutReadingTheFile) {
    image.addRuntime(L"runtime", image.firstJli);
    // The file names another main class than the given configuration, so reading it by mistake
    // would put FromFile into the arguments.
    image.writeCfg("[Application]\napp.mainclass=FromFile\n");
    CfgFile attached;
    attached.setPropertyValue(CfgFile::SectionName::Application, CfgFile::PropertyName::mainClass,
                              {L"Attached"});
    attached.setPropertyValue(CfgFile::SectionName::ArgOptions, CfgFile::PropertyName::arguments,
                              {L"configured"});
    AppLauncher launcher = image.launcher({L"given"});
    const std::unique_ptr<Jvm> jvm = launcher.createJvmLauncher(attached);
    const StringArray& jvmArgs = jvm->arguments();
    ASSERT_GE(jvmArgs.size(), 2u);
    EXPECT_EQ(StringArray(jvmArgs.end() - 2, jvmArgs.end()), (StringArray{L"Attached", L"given"}));
    // The command line replaced "configured" in the description; the caller's object must still
    // hold it, or a second launch from the same object would see the arguments of the first.
    const CfgFile::Properties& argOptions =
        attached.getProperties(CfgFile::SectionName::ArgOptions);
    EXPECT_EQ(argOptions.at(CfgFile::PropertyName::arguments), StringArray{L"configured"});
}

TEST_F(AppLauncherTest, LibrarySearchVariableListingTheAppDirIsLeftAlone) {
    image.addRuntime(L"runtime", image.firstJli);
    image.writeCfg("");
    const WideString& separator = FileUtils::pathListSeparator();
    // The directory stands in the middle, so the list has to be split at the separators to find
    // it.
    const WideString listed = L"first" + separator + image.appDir() + separator + L"last";
    environment.set(libVariable, listed);
    const AppLauncher launcher = image.launcher();
    EXPECT_TRUE(launcher.libEnvVariableContainsAppDir());
    const std::unique_ptr<Jvm> jvm = jvmOf(launcher);
    // Empty lists mean that the launch changes no variable; names and values belong together by
    // position.
    EXPECT_TRUE(jvm->environmentNames().empty());
    EXPECT_TRUE(jvm->environmentValues().empty());
    EXPECT_EQ(SysInfo::envVariable(libVariable), listed);
}

// The restarted instance's variable was extended before the restart, even when
// its list does not show the application directory as an entry.
TEST_F(AppLauncherTest, RestartedInstanceLeavesTheLibrarySearchVariableAlone) {
    image.addRuntime(L"runtime", image.firstJli);
    image.writeCfg("");
    // This list would be extended in a first start, so it is the restarted flag that prevents it
    // here.
    environment.set(libVariable, L"first");
    AppLauncher launcher = image.launcher();
    EXPECT_FALSE(launcher.isRestarted());
    launcher.setRestarted(true);
    EXPECT_TRUE(launcher.isRestarted());
    // The flag does not alter this answer, which still goes by the text of the list. Leaving the
    // variable alone is decided separately, when the description is made.
    EXPECT_FALSE(launcher.libEnvVariableContainsAppDir());
    const std::unique_ptr<Jvm> jvm = jvmOf(launcher);
    EXPECT_TRUE(jvm->environmentNames().empty());
    EXPECT_TRUE(jvm->environmentValues().empty());
}

TEST_F(AppLauncherTest, LibrarySearchVariableWithoutTheAppDirGetsItAppended) {
    image.addRuntime(L"runtime", image.firstJli);
    image.writeCfg("");
    const WideString& separator = FileUtils::pathListSeparator();
    // An entry with a trailing path separator is another text, so it does not count.
    const WideString withTrailingSeparator = image.appDir() + FileUtils::preferredPathSeparator();
    // Apart from the first, these lists come close to the application directory but differ by a
    // trailing separator or a space. Entries are compared as exact text, without trimming or
    // normalizing.
    const WideString lists[] = {
        L"first",
        withTrailingSeparator,
        L"first" + separator + withTrailingSeparator,
        L" " + image.appDir(),
        image.appDir() + L" ",
    };
    for (const WideString& list : lists) {
        environment.set(libVariable, list);
        const AppLauncher launcher = image.launcher();
        EXPECT_FALSE(launcher.libEnvVariableContainsAppDir()) << list;
        const std::unique_ptr<Jvm> jvm = jvmOf(launcher);
        EXPECT_EQ(jvm->environmentNames(), StringArray{libVariable});
        // The directory goes to the end and the old list stays as it was, near matches included:
        // on Linux "first" becomes "first:<root>/app".
        EXPECT_EQ(jvm->environmentValues(), StringArray{list + separator + image.appDir()});
        EXPECT_EQ(SysInfo::envVariable(libVariable), list) << "the variable itself is not changed";
    }
}

TEST_F(AppLauncherTest, MinimalConfigurationGivesTheWholeDescription) {
    image.addRuntime(L"runtime", image.firstJli);
    image.writeCfg("[Application]\napp.mainclass=Main\n");
    const std::unique_ptr<Jvm> jvm = jvmOf(image.launcher());
    // The fixture unset the variable, and an unset variable is extended like a list without the
    // directory.
    EXPECT_EQ(jvm->environmentNames(), StringArray{libVariable});
    EXPECT_EQ(jvm->libraryPath(), joinPath(image.runtimeDir(), image.firstJli));
    // Compared as a whole, so that an extra or misplaced argument is noticed. The launcher adds
    // the system property with its own path, between the launcher path and the main class.
    const StringArray expected{image.launcherPath(), L"-Dtarvik.app-path=" + image.launcherPath(),
                               L"Main"};
    EXPECT_EQ(jvm->arguments(), expected);
}

} // namespace
