// LauncherEndToEndTest.cpp - what the launcher does the same on every platform,
// started as a user starts it (LauncherImage.h): with the real Java runtime on
// Linux, with the stand-in runtime under Wine. What differs between the
// platforms comes from their facts (PlatformFacts.h, and the harness's own in
// LauncherImage.h).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LauncherImage.h"
#include "PlatformFacts.h"

namespace e2e {
namespace {

namespace platform = test::platform;

std::string utf8(const WideString& text) {
    return fs::path(text).u8string();
}

std::string text(const fs::path& path) {
    return path.u8string();
}

const std::string listSeparator(1, static_cast<char>(platform::listSeparator));
const std::string directorySeparator = text(fs::path("a/b").make_preferred()).substr(1, 1);

// A directory that is not the application's, for the search list before the start.
const std::string otherDirectory = utf8(platform::absolutePath(L"/opt/a"));

// The search list after the launcher appended the directory to it.
std::string extended(const std::optional<std::string>& before, const fs::path& directory) {
    if (!before || before->empty()) {
        return (platform::appendToEmptySearchListWritesTheSeparator ? listSeparator : "") +
               text(directory);
    }
    return *before + listSeparator + text(directory);
}

// An image in a directory whose name holds a blank and a non-ASCII letter: the
// launcher quotes its own path for the restart and hands it to the JVM.
ImagePlace usersPlace() {
    return ImagePlace("Hello", fs::u8path("Hello App \xC3\xA9"));
}

// The plain first lines of the failure boxes of the image "Hello".
const std::string couldNotStart =
    "Hello could not start. Reinstalling Hello may help; the details follow.";

std::string configurationMissing(const fs::path& path) {
    return "Hello cannot start: its configuration file \"" + text(path) +
           "\" is missing. Reinstall Hello to restore it.";
}

std::string runtimeMissing(const fs::path& runtime) {
    return "Hello cannot start: its Java runtime is missing from \"" + text(runtime) +
           "\". Reinstall Hello to restore it.";
}

// A start that failed before the application ran: exit code 1, the plain
// message alone on standard error, nothing on standard output and, where
// failures show a box, one box from the started launcher with the headline and
// the message.
void expectFailure(const LaunchResult& result, const LauncherImage& image,
                   const std::string& headline, const std::string& message) {
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_FALSE(result.ran) << describe(result);
    EXPECT_EQ(result.err, message + standardErrorNewline);
    EXPECT_EQ(result.out, "");
    if (!failuresShowABox) {
        EXPECT_TRUE(result.boxes.empty()) << describe(result);
        return;
    }
    ASSERT_EQ(result.boxes.size(), 1u) << describe(result);
    EXPECT_EQ(result.boxes[0].caption, text(image.launcher().filename()));
    EXPECT_EQ(result.boxes[0].text, headline + "\n\n" + message);
    EXPECT_TRUE(result.boxes[0].byTheStartedProcess);
}

// The application ran as the image's launcher and nothing went wrong on the
// way. Where the restart keeps the process, the application ran in the one that
// the test started; where it starts a child, the count of launcher starts,
// which each case checks, tells where it ran.
void expectApplicationRanCleanly(const LaunchResult& result, const LauncherImage& image) {
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    ASSERT_TRUE(result.ran) << describe(result);
    EXPECT_EQ(result.appPath, text(image.launcher()));
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.boxes.empty()) << describe(result);
    if (restartKeepsTheProcess) {
        EXPECT_TRUE(result.inTheStartedProcess) << describe(result);
    }
}

// The same, with these arguments.
void expectApplicationRan(const LaunchResult& result, const LauncherImage& image,
                          const std::vector<std::string>& arguments) {
    expectApplicationRanCleanly(result, image);
    EXPECT_EQ(result.arguments, arguments);
}

RunOptions withSearchList(const std::optional<std::string>& before,
                          const std::vector<std::string>& args = {}) {
    RunOptions options;
    options.args = args;
    options.environment[searchVariable] = before;
    return options;
}

// "-splash:" among the application's arguments is the application's: the
// launcher does not load the splash screen libraries for it (neither runtime of
// the tests has them).
TEST(LauncherE2e, SplashArgumentOfTheApplicationIsNotTheJvms) {
    const LauncherImage image{usersPlace()};
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "direct");
        image.writeConfig(LauncherImage::applicationConfig(restart ? "" : "win.norestart=true\n"));
        const LaunchResult result = image.run(withSearchList(otherDirectory, {"-splash:whatever"}));
        expectApplicationRan(result, image, {"-splash:whatever"});
        EXPECT_EQ(result.classPath, image.classPath());
        EXPECT_EQ(result.launcherStarts, restart ? 2 : 1);
    }
}

// An application directory whose name holds the list separator is never an
// entry of the split search list, yet the restarted launcher knows itself: one
// restart, the list extended once, and no mark left for what the application
// starts.
TEST(LauncherE2e, RestartsOnceWhenTheImageDirectoryHoldsTheListSeparator) {
    const LauncherImage image({"Hello", "a" + listSeparator + "b"});
    // The JVM splits its class path at the separator, so the classes lie outside.
    image.writeConfig(LauncherImage::applicationConfigOutsideTheImage());
    for (const std::optional<std::string>& before :
         {std::optional<std::string>(), std::optional<std::string>(otherDirectory)}) {
        SCOPED_TRACE(before.value_or("(unset)"));
        const LaunchResult result = image.run(withSearchList(before, {"one"}));
        expectApplicationRan(result, image, {"one"});
        EXPECT_EQ(result.classPath, LauncherImage::classPathOutside());
        EXPECT_EQ(result.launcherStarts, 2);
        EXPECT_EQ(result.searchList, extended(before, image.appDir()));
        EXPECT_EQ(result.restartMark, std::nullopt);
    }
}

// A restart mark that is not the one the restarter writes (its process id and
// the launcher's path) is not this launcher's: one naming another executable,
// the launcher's own path alone, or with another process id, or with one that
// does not fit a number. It restarts as usual and the mark does not reach the
// application.
TEST(LauncherE2e, RestartMarkNotWrittenByTheRestarterIsIgnoredAndRemoved) {
    const LauncherImage image{usersPlace()};
    image.writeConfig(LauncherImage::applicationConfig());
    using Id = RestartMark::ProcessId;
    const struct {
        const char* what;
        RestartMark mark;
    } cases[] = {
        {"another executable alone", {Id::None, false}},
        {"the own path alone", {Id::None, true}},
        {"process id 0", {Id::Zero, true}},
        {"another process id", {Id::AnotherProcess, true}},
        {"the restarter's id with another executable", {Id::Restarter, false}},
        {"the restarter's id beyond the number range", {Id::RestarterBeyondRange, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options = withSearchList(otherDirectory);
        options.restartMark = c.mark;
        const LaunchResult result = image.run(options);
        expectApplicationRan(result, image, {});
        EXPECT_EQ(result.launcherStarts, 2);
        EXPECT_EQ(result.searchList, extended(otherDirectory, image.appDir()));
        EXPECT_EQ(result.restartMark, std::nullopt);
    }
}

// Without a restart the launcher extends the search list itself just before the
// JVM starts, so the application sees the same list either way.
TEST(LauncherE2e, NoRestartSettingDecidesWhetherTheLauncherRestarts) {
    const LauncherImage image{usersPlace()};
    const struct {
        const char* value;
        std::optional<std::string> before;
        bool restarts;
    } cases[] = {
        {"true", std::nullopt, false}, {"TRUE", otherDirectory, false}, {"1", std::nullopt, false},
        {"5", otherDirectory, false},  {"false", std::nullopt, true},   {"0", otherDirectory, true},
        {"yes", otherDirectory, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("win.norestart=") + c.value + ", before " +
                     c.before.value_or("(unset)"));
        image.writeConfig(LauncherImage::applicationConfig(
            std::string("win.norestart=") + c.value + "\n[ArgOptions]\narguments=configured\n"));
        const LaunchResult result = image.run(withSearchList(c.before));
        expectApplicationRan(result, image, {"configured"});
        EXPECT_EQ(result.classPath, image.classPath());
        EXPECT_EQ(result.launcherStarts, c.restarts ? 2 : 1);
        EXPECT_EQ(result.searchList, extended(c.before, image.appDir()));
    }
}

// With a package name the per-user directories come first, in the order of the
// platform's roots (a root whose variable is unset or empty is left out), then
// the application directory. APPDIR stays the image's application directory.
TEST(LauncherE2e, PerUserConfigurationWinsOverTheApplicationDirectory) {
    ASSERT_EQ(platform::userConfigRoots.size(), 2u);
    enum class FirstRoot { Set, Unset, Empty };
    const struct {
        const char* what;
        bool packageFile;
        bool inFirst;
        bool inSecond;
        FirstRoot firstRoot;
        std::string winner;
    } cases[] = {
        {"both roots hold one", true, true, true, FirstRoot::Set, "first"},
        {"the first root without the file", true, false, true, FirstRoot::Set, "second"},
        {"the first root's variable unset", true, true, true, FirstRoot::Unset, "second"},
        {"the first root's variable empty", true, true, true, FirstRoot::Empty, "second"},
        {"no per-user file", true, false, false, FirstRoot::Set, "app"},
        {"no package file", false, true, true, FirstRoot::Set, "app"},
    };
    const auto configArguing = [](const std::string& who) {
        return LauncherImage::applicationConfig("[ArgOptions]\narguments=" + who + "\n");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LauncherImage image{usersPlace()};
        image.writeConfig(configArguing("app"));
        if (c.packageFile) {
            image.writePackageName("Hello Package\n");
        }
        RunOptions options;
        const bool holds[] = {c.inFirst, c.inSecond};
        const char* const names[] = {"first", "second"};
        for (size_t index = 0; index < 2; ++index) {
            const platform::UserConfigRoot& root = platform::userConfigRoots[index];
            const fs::path value = image.scratch() / names[index];
            fs::create_directories(value);
            if (holds[index]) {
                image.writeUserConfig(value / root.subdirectory, "Hello Package",
                                      configArguing(names[index]));
            }
            options.environment[utf8(root.variable)] = text(value);
        }
        const std::string firstVariable = utf8(platform::userConfigRoots[0].variable);
        if (c.firstRoot == FirstRoot::Unset) {
            options.environment[firstVariable] = std::nullopt;
        } else if (c.firstRoot == FirstRoot::Empty) {
            options.environment[firstVariable] = "";
        }
        const LaunchResult result = image.run(options);
        expectApplicationRan(result, image, {c.winner});
        EXPECT_EQ(result.classPath, image.classPath());
        EXPECT_EQ(result.launcherStarts, 2);
    }
}

// A launcher at the root of the file system has that root as its image root and
// its directory; its directory macros are the parent path of the launcher, so
// that "$ROOTDIR" and a separator make a path under the root. Its
// configuration is app/<name>.cfg under the root, never one under the current
// directory, where another one lies in wait.
TEST(LauncherE2e, LauncherAtTheRootOfTheFileSystemReadsItsOwnImage) {
    const std::string whyNot = LauncherImage::whyNotAtFileSystemRoot();
    if (!whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    const LauncherImage image = LauncherImage::atFileSystemRoot("TarvikAtRoot");
    image.writeConfig(LauncherImage::applicationConfig(
        "[JavaOptions]\njava-options=-Dtarvik.test.option=$ROOTDIR|$BINDIR|$ROOTDIR" +
        directorySeparator + "data\n"));
    image.writeFile(image.workDirectory() / "app" / image.configFile().filename(),
                    "[Application]\napp.mainclass=not.the.Application\n");
    const LaunchResult result = image.run(withSearchList(otherDirectory, {"q"}));
    expectApplicationRan(result, image, {"q"});
    const fs::path root = platform::fileSystemRoot;
    EXPECT_EQ(image.root(), root);
    EXPECT_EQ(result.appPath, text(root / image.launcher().filename()));
    EXPECT_EQ(result.classPath, text(root / "app" / "classes"));
    const std::string macro = utf8(platform::fileSystemRootMacroValue);
    EXPECT_EQ(result.option, macro + "|" + macro + "|" + macro + directorySeparator + "data");
    EXPECT_EQ(result.launcherStarts, 2);
    EXPECT_EQ(result.searchList, extended(otherDirectory, root / "app"));
}

// What is not a regular file is refused at once, with the message of a file
// that cannot be opened: a FIFO would block the launcher for ever, the zero
// device would be read until memory runs out. A Java launcher library that is
// no regular file is not found. (Under Wine the files are made by the host, and
// Wine's GetFileAttributesW finds no FIFO or device: the box calls a
// configuration file missing, and a package file or a per-user configuration
// counts as absent, so that the start goes on without it.)
TEST(LauncherE2e, FilesThatAreNotRegularFilesAreRefused) {
    const auto cannotOpen = [](const LauncherImage& image) {
        return "Error opening \"" + text(image.specialFile()) + "\" file: Invalid argument";
    };
    const auto noRuntime = [](const LauncherImage& image) {
        return "Failed to find JVM in \"" + text(image.runtime()) + "\" directory.";
    };
    using Message = std::string (*)(const LauncherImage&);
    const struct {
        const char* what;
        ImageFile which;
        SpecialFile kind;
        // Whether the launcher looks for the file before it opens it.
        bool lookedFor;
        Message message;
        Message headline;
    } cases[] = {
        {"configuration FIFO", ImageFile::Configuration, SpecialFile::Fifo, false, cannotOpen,
         [](const LauncherImage& image) { return configurationMissing(image.specialFile()); }},
        {"configuration zero device", ImageFile::Configuration, SpecialFile::ZeroDevice, false,
         cannotOpen,
         [](const LauncherImage& image) { return configurationMissing(image.specialFile()); }},
        {"package FIFO", ImageFile::PackageFile, SpecialFile::Fifo, true, cannotOpen,
         [](const LauncherImage&) { return couldNotStart; }},
        {"package zero device", ImageFile::PackageFile, SpecialFile::ZeroDevice, true, cannotOpen,
         [](const LauncherImage&) { return couldNotStart; }},
        {"per-user configuration FIFO", ImageFile::UserConfiguration, SpecialFile::Fifo, true,
         cannotOpen,
         [](const LauncherImage& image) { return configurationMissing(image.specialFile()); }},
        {"Java launcher library FIFO", ImageFile::RuntimeLibrary, SpecialFile::Fifo, false,
         noRuntime, [](const LauncherImage& image) { return runtimeMissing(image.runtime()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LauncherImage image = LauncherImage::withSpecialFile(c.which, c.kind);
        if (c.which != ImageFile::Configuration) {
            image.writeConfig(LauncherImage::applicationConfig());
        }
        RunOptions options;
        options.timeout = std::chrono::seconds(30);
        if (c.which == ImageFile::UserConfiguration) {
            // The file lies in <root>/hello.pkg under the first per-user root.
            ASSERT_EQ(std::wstring(platform::userConfigRoots[0].subdirectory), L"");
            image.writePackageName("hello.pkg");
            options.environment[utf8(platform::userConfigRoots[0].variable)] =
                text(image.specialFile().parent_path().parent_path());
        }
        const LaunchResult result = image.run(options);
        if (c.lookedFor && !existenceChecksSeeSpecialFiles) {
            expectApplicationRan(result, image, {});
            EXPECT_EQ(result.classPath, image.classPath());
            EXPECT_EQ(result.launcherStarts, 2);
            continue;
        }
        expectFailure(result, image, c.headline(image), c.message(image));
    }
}

TEST(LauncherE2e, MissingConfigurationFails) {
    const LauncherImage image{usersPlace()};
    expectFailure(image.run(), image, configurationMissing(image.configFile()),
                  "Error opening \"" + text(image.configFile()) +
                      "\" file: No such file or directory");
}

// Through the restart: empty ones, ones with a blank and non-ASCII ones among
// them, within the longest command line of Windows.
TEST(LauncherE2e, TenThousandArgumentsReachTheApplication) {
    const LauncherImage image{usersPlace()};
    image.writeConfig(LauncherImage::applicationConfig());
    std::vector<std::string> args;
    for (int i = 0; i < 10000; ++i) {
        args.push_back(i % 101 == 0  ? std::string()
                       : i % 50 == 0 ? std::string("a b")
                       : i % 7 == 0  ? std::string("\xC3\xA4")
                                     : std::string(1, static_cast<char>('a' + i % 26)));
    }
    const LaunchResult result = image.run(withSearchList(otherDirectory, args));
    expectApplicationRanCleanly(result, image);
    ASSERT_EQ(result.arguments.size(), args.size());
    const auto difference =
        std::mismatch(result.arguments.begin(), result.arguments.end(), args.begin());
    EXPECT_EQ(difference.first, result.arguments.end())
        << "argument " << difference.first - result.arguments.begin() << " is \""
        << *difference.first << "\" instead of \"" << *difference.second << "\"";
    EXPECT_EQ(result.launcherStarts, 2);
    EXPECT_EQ(result.searchList, extended(otherDirectory, image.appDir()));
    EXPECT_EQ(result.classPath, image.classPath());
}

} // namespace
} // namespace e2e
