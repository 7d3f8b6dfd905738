// WinLauncherEndToEndTest.cpp - the launcher executable started as a user starts
// it, in an application image with the stand-in Java runtime (only Win32 specific
// code). Cases of suite WinLauncherE2e need no display; those of WinLauncherE2eGui
// watch message boxes and run with one.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "WinForeignPe.h"
#include "WinLauncherImage.h"
#include "WinLauncherProcess.h"

namespace {

using e2e::SeenBox;
using e2e::StandinReport;
using e2e::StartedProcess;

const char* const classPathConfig = "[Application]\n"
                                    "app.classpath=$APPDIR\\hello.jar\n"
                                    "app.classpath=$APPDIR\\lib\\dep.jar\n"
                                    "app.mainclass=hello.Main\n"
                                    "[JavaOptions]\n"
                                    "java-options=-Xmx64m\n"
                                    "java-options=-Dhello.root=$ROOTDIR\n"
                                    "[ArgOptions]\n"
                                    "arguments=configured\n";

// The class-path configuration with one more line in its Application section.
std::string classPathConfigWith(const std::string& line) {
    std::string config = classPathConfig;
    config.insert(config.find('\n') + 1, line + "\n");
    return config;
}

std::vector<std::string> ansi(const std::vector<std::wstring>& texts) {
    std::vector<std::string> result;
    for (const std::wstring& text : texts) {
        result.push_back(e2e::toAnsi(text));
    }
    return result;
}

// The argument vector of the class-path configuration for the launcher at this
// path, with these application arguments.
std::vector<std::wstring> classPathArguments(const std::wstring& launcher,
                                             const std::vector<std::wstring>& arguments) {
    const std::wstring root = e2e::parentPath(launcher);
    const std::wstring appDir = root + L"\\app";
    std::vector<std::wstring> expected{launcher,
                                       L"-classpath",
                                       appDir + L"\\hello.jar;" + appDir + L"\\lib\\dep.jar",
                                       L"-Xmx64m",
                                       L"-Dhello.root=" + root,
                                       L"-Dtarvik.app-path=" + launcher,
                                       L"hello.Main"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    return expected;
}

// The plain first lines of the boxes of the image "Hello".
const std::wstring couldNotStart =
    L"Hello could not start. Reinstalling Hello may help; the details follow.";
const std::wstring jvmRefused =
    L"The Java runtime refused to start Hello; its words follow. Reinstalling Hello may help; if "
    L"not, tell its makers what follows.";
const std::wstring jvmRefusedSilently =
    L"The Java runtime refused to start Hello. Reinstalling Hello may help; if not, tell its "
    L"makers.";
const std::wstring uncaughtError =
    L"Hello ended with an error that it did not handle; the Java runtime's words follow. If it "
    L"happens again, tell the makers of Hello.";

std::wstring runtimeMissing(const std::wstring& runtimeDir) {
    return L"Hello cannot start: its Java runtime is missing from \"" + runtimeDir +
           L"\". Reinstall Hello to restore it.";
}

std::wstring configurationUnusable(const std::wstring& path, bool missing) {
    return L"Hello cannot start: its configuration file \"" + path +
           (missing ? L"\" is missing." : L"\" cannot be read.") +
           L" Reinstall Hello to restore it.";
}

// A box's text: its plain first line, an empty line, the launcher's message and,
// when there are any, the Java runtime's lines after another empty line.
std::wstring boxText(const std::wstring& headline, const std::wstring& message,
                     const std::wstring& jvmLines = L"") {
    return headline + L"\n\n" + message + (jvmLines.empty() ? L"" : L"\n\n" + jvmLines);
}

std::string describe(const std::vector<SeenBox>& boxes) {
    std::string text;
    for (const SeenBox& box : boxes) {
        text += "[" + e2e::toUtf8(box.caption) + ": " + e2e::toUtf8(box.text) + "] ";
    }
    return text;
}

class WinLauncherE2eBase : public ::testing::Test {
protected:
    WinLauncherE2eBase() {
        e2e::makeDirectories(workDir);
        e2e::makeDirectories(outputDir);
        environment.set(L"STANDIN_REPORT_FILE", reportPath).set(L"STANDIN_REPORT_VARS", L"PATH");
        environment.set(L"PATH", pathWithoutAppDir);
    }

    std::unique_ptr<StartedProcess> start(const std::vector<std::wstring>& arguments = {}) {
        return startProgram(image.launcherPath(), arguments);
    }

    // A report left by an earlier start of the same test must not count.
    std::unique_ptr<StartedProcess> startProgram(const std::wstring& program,
                                                 const std::vector<std::wstring>& arguments) {
        DeleteFileW(reportPath.c_str());
        return std::make_unique<StartedProcess>(program, arguments, environment, workDir, outputDir,
                                                standardError);
    }

    // Starts the launcher and waits for it to end; a launcher still running
    // after the wait limit fails the test.
    std::unique_ptr<StartedProcess> run(const std::vector<std::wstring>& arguments = {}) {
        std::unique_ptr<StartedProcess> process = start(arguments);
        if (!process->waitForExit(e2e::waitLimitMs)) {
            ADD_FAILURE() << "The launcher did not end";
            process->endTree();
        }
        return process;
    }

    // Starts the launcher and closes its message boxes until it ends.
    std::unique_ptr<StartedProcess> runClosingBoxes(const std::vector<std::wstring>& arguments,
                                                    std::vector<SeenBox>& boxes) {
        std::unique_ptr<StartedProcess> process = start(arguments);
        std::wstring failure;
        boxes = e2e::closeMessageBoxesUntilExit(*process, failure);
        if (!failure.empty()) {
            ADD_FAILURE() << e2e::toUtf8(failure);
        }
        return process;
    }

    StandinReport report() const { return StandinReport::read(reportPath); }

    std::vector<std::wstring> expectedArguments(const std::vector<std::wstring>& arguments) const {
        return classPathArguments(image.launcherPath(), arguments);
    }

    // The launcher ended with 0 after a restart whose child got the class-path
    // configuration's vector with these arguments.
    void expectRestartedChildGot(const StartedProcess& launcher,
                                 const std::vector<std::wstring>& arguments) const {
        EXPECT_EQ(launcher.exitCode(), 0u) << launcher.standardError();
        const StandinReport result = report();
        ASSERT_FALSE(result.empty()) << "the Java side never ran";
        EXPECT_NE(result.processId(), launcher.id()) << "no restart";
        EXPECT_EQ(result.arguments(), ansi(expectedArguments(arguments)));
    }

    std::wstring pathWithAppDir() const { return pathWithoutAppDir + L";" + image.appDir(); }

    e2e::TempDirectory temp;
    // A blank and a non-ASCII letter in the image path: the launcher quotes its
    // own path for the restart and hands it to the Java side.
    e2e::LauncherImage image{temp / L"Hello App \u00e9"};
    const std::wstring workDir = temp / L"work";
    const std::wstring outputDir = temp / L"output";
    const std::wstring reportPath = temp / L"report.txt";
    const std::wstring pathWithoutAppDir = L"C:\\windows\\system32;C:\\windows";
    e2e::Environment environment = e2e::Environment::cleanCopy();
    e2e::StandardError standardError = e2e::StandardError::File;
};

class WinLauncherE2e : public WinLauncherE2eBase {};

class WinLauncherE2eGui : public WinLauncherE2eBase {
protected:
    // The launch fails before any restart: exit code 1, the plain message on
    // standard error, and one box with it from the launcher itself.
    void expectFailure(const std::wstring& headline, const std::wstring& message) {
        std::vector<SeenBox> boxes;
        const std::unique_ptr<StartedProcess> launcher = runClosingBoxes({}, boxes);
        EXPECT_EQ(launcher->exitCode(), 1u);
        EXPECT_EQ(launcher->standardError(), e2e::toUtf8(message) + "\r\n");
        ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
        EXPECT_EQ(boxes[0].caption, L"Hello.exe");
        EXPECT_EQ(boxes[0].text, boxText(headline, message));
        EXPECT_EQ(boxes[0].processId, launcher->id());
        EXPECT_TRUE(report().empty()) << "the Java side ran";
    }
};

// Arguments that the command line must carry unchanged through two starts: ours
// and the launcher's restart. The non-ASCII ones are letters of Windows-1252,
// the ANSI code page in which the Java side receives them.
const std::vector<std::wstring> nastyArguments = {
    L"plain",
    L"two words",
    L"tab\there",
    L"",
    L"\"quoted\"",
    L"say \"hi\" now",
    L"\"",
    L"\\",
    L"\\\\",
    L"trailing\\",
    L"trailing blank\\",
    L"C:\\My Dir\\",
    L"run\\\\\\of\\\\backslashes",
    L"quote after backslashes\\\\\"x",
    L"\\\"",
    L"  leading and trailing  ",
    L"%PATH% ^& | < > !x!",
    L"-Dnot.an.option=1",
    L"gr\u00fc\u00df \u00e9t\u00e9 \u20ac5 \u00f1",
    L"",
};

TEST_F(WinLauncherE2eGui, RestartRunsTheApplicationOnceInAChildWithTheAppDirInPath) {
    ASSERT_EQ(GetACP(), 1252u) << "the non-ASCII arguments are letters of Windows-1252";
    image.writeConfig(classPathConfig);
    std::vector<SeenBox> boxes;
    const std::unique_ptr<StartedProcess> launcher = runClosingBoxes(nastyArguments, boxes);
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    EXPECT_TRUE(boxes.empty()) << describe(boxes);
    EXPECT_EQ(launcher->standardError(), "");
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    // Restarted once: the child found the application directory in PATH.
    EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(pathWithAppDir()));
    EXPECT_EQ(result.arguments(), ansi(expectedArguments(nastyArguments)));
    EXPECT_EQ(result.bytes("cwd"), e2e::toUtf8(workDir));
}

TEST_F(WinLauncherE2e, WithoutArgumentsTheRestartedChildGetsTheConfiguredOnes) {
    image.writeConfig(classPathConfig);
    const std::unique_ptr<StartedProcess> launcher = run();
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    EXPECT_EQ(result.arguments(), ansi(expectedArguments({L"configured"})));
}

// "-splash:" among the application's arguments is the application's: the
// launcher does not load the splash screen libraries for it (the stand-in
// runtime has none).
TEST_F(WinLauncherE2e, SplashArgumentOfTheApplicationIsNotTheJvms) {
    image.writeConfig(classPathConfig);
    const std::unique_ptr<StartedProcess> launcher = run({L"-splash:whatever"});
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_EQ(result.arguments(), ansi(expectedArguments({L"-splash:whatever"})));
}

TEST_F(WinLauncherE2e, UnsetPathBecomesTheAppDirAfterASeparatorInTheChild) {
    image.writeConfig(classPathConfig);
    environment.unset(L"PATH");
    const std::unique_ptr<StartedProcess> launcher = run();
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(L";" + image.appDir()));
}

TEST_F(WinLauncherE2e, ExitCodeOfTheChildBecomesTheLauncherExitCode) {
    image.writeConfig(classPathConfig);
    // As System.exit(code) would end the Java application; the last one is a
    // status of a process the system ended.
    for (const DWORD code : {3ul, 255ul, 0xC0000005ul}) {
        SCOPED_TRACE(code);
        environment.set(L"STANDIN_EXIT_CODE", std::to_wstring(static_cast<int>(code)))
            .set(L"STANDIN_EXIT_PROCESS", L"1");
        const std::unique_ptr<StartedProcess> launcher = run();
        EXPECT_EQ(launcher->exitCode(), code) << launcher->standardError();
        const StandinReport result = report();
        ASSERT_FALSE(result.empty()) << "the Java side never ran";
        EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    }
}

// The bytes of a literal, the NUL bytes in it included.
template <size_t N> std::string withNul(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A NUL byte in a value cannot reach the JVM, whose arguments end at a NUL; a
// NUL in the package name would cut every path made of it; a configuration
// beyond 16 MiB is no configuration. Each is refused in the launcher's own
// process, before any restart, with one box that tells the whole message.
TEST_F(WinLauncherE2eGui, NulBytesAndOversizedFilesAreRefusedBeforeTheRestart) {
    const struct {
        const char* what;
        std::string config;
        std::string packageFile;
        unsigned long long configSize;
        std::wstring headline;
        std::wstring message;
    } cases[] = {
        {"java option",
         withNul("[Application]\napp.mainclass=hello.Main\n[JavaOptions]\n"
                 "java-options=-Da=\0b\n"),
         "", 0, configurationUnusable(image.configPath(), false),
         L"Error parsing [" + image.configPath() +
             L"] file at 4: The value of java-options holds a NUL character"},
        {"main class", withNul("[Application]\r\napp.mainclass=h.Ma\0in\r\n"), "", 0,
         configurationUnusable(image.configPath(), false),
         L"Error parsing [" + image.configPath() +
             L"] file at 2: The value of app.mainclass holds a NUL character"},
        {"package name", classPathConfig, withNul("a\0b\r\n"), 0, couldNotStart,
         L"The first line of \"" + image.appDir() +
             L"\\.package\" file holds a NUL character, which no package name can hold"},
        {"oversized configuration", classPathConfig, "", 16 * 1024 * 1024 + 1,
         configurationUnusable(image.configPath(), false),
         L"\"" + image.configPath() +
             L"\" file is too large: 16777217 bytes, more than the 16777216 bytes (16 MiB) that "
             L"the launcher reads"},
    };
    const std::wstring packagePath = image.appDir() + L"\\.package";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        image.writeConfig(c.config);
        DeleteFileW(packagePath.c_str());
        if (!c.packageFile.empty()) {
            e2e::writeFile(packagePath, c.packageFile);
        }
        if (c.configSize != 0) {
            std::filesystem::resize_file(image.configPath(), c.configSize);
        }
        std::vector<SeenBox> boxes;
        const std::unique_ptr<StartedProcess> launcher = runClosingBoxes({}, boxes);
        EXPECT_EQ(launcher->exitCode(), 1u);
        EXPECT_TRUE(report().empty()) << "the Java side ran";
        ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
        EXPECT_EQ(boxes[0].text, boxText(c.headline, c.message));
        EXPECT_EQ(boxes[0].processId, launcher->id()) << "restarted first";
        EXPECT_EQ(launcher->standardError(), e2e::toUtf8(c.message) + "\r\n");
    }
    DeleteFileW(packagePath.c_str());
}

TEST_F(WinLauncherE2eGui, FailedJvmLaunchInTheChildMakesTheLauncherExitWithOne) {
    image.writeConfig(classPathConfig);
    environment.set(L"STANDIN_EXIT_CODE", L"7");
    std::vector<SeenBox> boxes;
    const std::unique_ptr<StartedProcess> launcher = runClosingBoxes({}, boxes);
    EXPECT_EQ(launcher->exitCode(), 1u);
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    // The child fails and reports it; the waiting launcher shows the one box.
    ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
    EXPECT_EQ(boxes[0].caption, L"Hello.exe");
    EXPECT_EQ(boxes[0].text, boxText(jvmRefusedSilently, L"Failed to launch JVM"));
    EXPECT_EQ(boxes[0].processId, launcher->id());
    EXPECT_EQ(launcher->standardError(), "Failed to launch JVM\r\n");
}

// A directory name may hold ";", so the application directory is then never an
// entry of the split PATH; the restarted child still knows itself: one restart,
// PATH extended once, and no restart mark left for what the Java side starts.
TEST_F(WinLauncherE2e, RestartsOnceWhenTheImageDirectoryHoldsTheListSeparator) {
    const e2e::LauncherImage listImage(temp / L"w;x");
    listImage.writeConfig(classPathConfig);
    environment.set(L"STANDIN_REPORT_VARS", L"PATH;TARVIK_LAUNCHER_RESTARTED");
    const std::unique_ptr<StartedProcess> launcher =
        startProgram(listImage.launcherPath(), {L"one"});
    if (!launcher->waitForExit(e2e::waitLimitMs)) {
        ADD_FAILURE() << "The launcher did not end";
        launcher->endTree();
    }
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(pathWithoutAppDir + L";" + listImage.appDir()));
    EXPECT_EQ(result.value("env.TARVIK_LAUNCHER_RESTARTED"), "unset");
    EXPECT_EQ(result.arguments(), ansi(classPathArguments(listImage.launcherPath(), {L"one"})));
}

// A restart mark that is not the one a launcher writes for the child it
// restarts (its own process id and the executable's path) is not this
// launcher's: one naming another executable, the launcher's own path alone, or
// with a process id that is not its parent's (the test program here) or does
// not fit a number. It restarts as usual and removes the mark.
TEST_F(WinLauncherE2e, RestartMarkNotWrittenByTheParentIsIgnoredAndRemoved) {
    image.writeConfig(classPathConfig);
    const std::wstring own = image.launcherPath();
    const std::wstring marks[] = {
        temp / L"Other.exe",
        own,
        L"0:" + own,
        std::to_wstring(GetCurrentProcessId() + 4) + L":" + own,
        std::to_wstring(GetCurrentProcessId()) + L":" + temp / L"Other.exe",
        L"18446744073709551616" + std::to_wstring(GetCurrentProcessId()) + L":" + own,
    };
    for (const std::wstring& mark : marks) {
        SCOPED_TRACE(e2e::toUtf8(mark));
        environment.set(L"STANDIN_REPORT_VARS", L"PATH;TARVIK_LAUNCHER_RESTARTED")
            .set(L"TARVIK_LAUNCHER_RESTARTED", mark);
        const std::unique_ptr<StartedProcess> launcher = run();
        EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
        const StandinReport result = report();
        ASSERT_FALSE(result.empty()) << "the Java side never ran";
        EXPECT_NE(result.processId(), launcher->id()) << "no restart";
        EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(pathWithAppDir()));
        EXPECT_EQ(result.value("env.TARVIK_LAUNCHER_RESTARTED"), "unset");
    }
}

// An image at the root of drive C: (a directory of the test's Wine prefix),
// removed again when the test ends.
class RootImage {
public:
    RootImage() : image(L"C:", L"TarvikAtRoot") {}
    ~RootImage() {
        DeleteFileW(image.configPath().c_str());
        DeleteFileW(image.launcherPath().c_str());
        DeleteFileW(image.runtimeLibraryPath().c_str());
        RemoveDirectoryW(L"C:\\runtime\\bin");
        RemoveDirectoryW(L"C:\\runtime");
        RemoveDirectoryW(image.appDir().c_str());
    }
    RootImage(const RootImage&) = delete;
    RootImage& operator=(const RootImage&) = delete;

    e2e::LauncherImage image;
};

// A launcher at the root of a drive has that root as its image root and its
// directory: "C:\\", not "C:", which names the current directory of the drive;
// its directory macros are "C:", the parent path of the launcher, so that
// "$ROOTDIR\\data" is "C:\\data".
TEST_F(WinLauncherE2e, LauncherAtTheRootOfADriveHasTheRootAsItsImageRoot) {
    const RootImage root;
    root.image.writeConfig("[Application]\n"
                           "app.mainclass=hello.Main\n"
                           "[JavaOptions]\n"
                           "java-options=-Dhello.root=$ROOTDIR\n"
                           "java-options=-Dhello.bin=$BINDIR\n"
                           "java-options=-Dhello.data=$ROOTDIR\\data\n");
    const std::unique_ptr<StartedProcess> launcher = startProgram(root.image.launcherPath(), {});
    ASSERT_TRUE(launcher->waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(pathWithoutAppDir + L";C:\\app"));
    EXPECT_EQ(result.arguments(), ansi({L"C:\\TarvikAtRoot.exe", L"-Dhello.root=C:",
                                        L"-Dhello.bin=C:", L"-Dhello.data=C:\\data",
                                        L"-Dtarvik.app-path=C:\\TarvikAtRoot.exe", L"hello.Main"}));
}

// Characters beyond Windows-1252: a letter it has, one it lacks, one outside the
// Basic Multilingual Plane and a full-width quote, which a best-fit conversion
// would turn into an ASCII quote.
const std::wstring beyondAnsi = L"\u00e4\u4e2d\U0001F600\uff02";
const std::vector<std::wstring> beyondAnsiArguments = {L"\u00e4", L"\u4e2d", L"\U0001F600",
                                                       L"\uff02x\uff02", L"-Dp=C:\\\uff41pp.jar"};

std::vector<std::string> utf8(const std::vector<std::wstring>& texts) {
    std::vector<std::string> result;
    for (const std::wstring& text : texts) {
        result.push_back(e2e::toUtf8(text));
    }
    return result;
}

TEST_F(WinLauncherE2e, EachLauncherHandsOverCharactersBeyondTheCodePageInItsOwnEncoding) {
    ASSERT_EQ(GetACP(), 1252u) << "the default launcher's expected bytes are those of Windows-1252";
    const struct {
        const char* name;
        e2e::LauncherVariant variant;
        std::vector<std::string> (*encode)(const std::vector<std::wstring>&);
        const char* letter;
    } launchers[] = {{"default", e2e::LauncherVariant::Default, ansi, "\xe4"},
                     {"utf8", e2e::LauncherVariant::Utf8, utf8, "\xc3\xa4"}};
    for (const auto& launcher : launchers) {
        SCOPED_TRACE(launcher.name);
        const e2e::LauncherImage unicodeImage(
            temp / (e2e::fromUtf8(launcher.name) + L" " + beyondAnsi), L"Hello", launcher.variant);
        unicodeImage.writeConfig(classPathConfig);
        const std::unique_ptr<StartedProcess> started =
            startProgram(unicodeImage.launcherPath(), beyondAnsiArguments);
        ASSERT_TRUE(started->waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
        EXPECT_EQ(started->exitCode(), 0u) << started->standardError();
        const StandinReport result = report();
        ASSERT_FALSE(result.empty()) << "the Java side never ran";
        EXPECT_NE(result.processId(), started->id()) << "no restart";
        const std::vector<std::string> arguments = result.arguments();
        EXPECT_EQ(arguments, launcher.encode(classPathArguments(unicodeImage.launcherPath(),
                                                                beyondAnsiArguments)));
        // The application arguments come last; each holds its own bytes.
        ASSERT_GE(arguments.size(), beyondAnsiArguments.size());
        const std::vector<std::string> applicationArguments(
            arguments.end() - static_cast<std::ptrdiff_t>(beyondAnsiArguments.size()),
            arguments.end());
        EXPECT_EQ(applicationArguments[0], launcher.letter);
        if (launcher.variant == e2e::LauncherVariant::Default) {
            EXPECT_EQ(applicationArguments[1], "?");
            EXPECT_FALSE(applicationArguments[2].empty());
            EXPECT_EQ(applicationArguments[2].find_first_not_of('?'), std::string::npos);
            EXPECT_EQ(applicationArguments[3], "?x?");
            EXPECT_EQ(applicationArguments[4], "-Dp=C:\\?pp.jar");
        } else {
            EXPECT_EQ(applicationArguments[1], "\xe4\xb8\xad");
            EXPECT_EQ(applicationArguments[2], "\xf0\x9f\x98\x80");
            EXPECT_EQ(applicationArguments[3], "\xef\xbc\x82x\xef\xbc\x82");
            EXPECT_EQ(applicationArguments[4], "-Dp=C:\\\xef\xbd\x81pp.jar");
        }
    }
}

// The launcher started as from Explorer or a shortcut: no standard handles. The
// stand-in behaves like a Java runtime that refuses to start (it writes its
// reason and returns a failure or ends the process, STANDIN_FAIL as the real
// runtime does), one that crashes, or an application that runs, writes and ends.
class WinLauncherE2eNoStderrGui : public WinLauncherE2eGui {
protected:
    WinLauncherE2eNoStderrGui() {
        standardError = e2e::StandardError::NoHandles;
        image.writeConfig(classPathConfig);
        environment.set(L"STANDIN_REPORT_VARS", L"PATH;TARVIK_LAUNCHER_FAILURE_REPORT");
    }

    // The Java side writes the text and returns the code from JLI_Launch.
    void refuseToStart(const std::wstring& text, int code) {
        environment.set(L"STANDIN_STDERR_TEXT", text)
            .set(L"STANDIN_EXIT_CODE", std::to_wstring(code));
    }

    // The Java side writes the text and ends the process with the code.
    void writeAndExit(const std::wstring& text, int code) {
        refuseToStart(text, code);
        environment.set(L"STANDIN_EXIT_PROCESS", L"1");
    }

    // Runs the launcher, closing its boxes; the Java side must have run in the
    // restarted child, without the name of the report channel in its
    // environment.
    std::unique_ptr<StartedProcess> runRestarted(std::vector<SeenBox>& boxes) {
        std::unique_ptr<StartedProcess> launcher = runClosingBoxes({}, boxes);
        const StandinReport result = report();
        EXPECT_FALSE(result.empty()) << "the Java side never ran";
        if (!result.empty()) {
            EXPECT_NE(result.processId(), launcher->id()) << "no restart";
            EXPECT_EQ(result.value("env.TARVIK_LAUNCHER_FAILURE_REPORT"), "unset");
        }
        return launcher;
    }

    // One box, from the waiting launcher (the child has ended by then), with
    // this text; exit code 1.
    void expectOneBox(const std::wstring& text) {
        std::vector<SeenBox> boxes;
        const std::unique_ptr<StartedProcess> launcher = runRestarted(boxes);
        EXPECT_EQ(launcher->exitCode(), 1u);
        ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
        EXPECT_EQ(boxes[0].caption, L"Hello.exe");
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].processId, launcher->id());
    }

    void expectNoBoxAndExitCode(DWORD code) {
        std::vector<SeenBox> boxes;
        const std::unique_ptr<StartedProcess> launcher = runRestarted(boxes);
        EXPECT_EQ(launcher->exitCode(), code);
        EXPECT_TRUE(boxes.empty()) << describe(boxes);
    }
};

const std::wstring classNotFound = L"Error: Could not find or load main class x.Y\r\n"
                                   L"Caused by: java.lang.ClassNotFoundException: x.Y\r\n";
const std::wstring classNotFoundLines = L"Error: Could not find or load main class x.Y\n"
                                        L"Caused by: java.lang.ClassNotFoundException: x.Y";

std::wstring hex(const std::string& bytes) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

TEST_F(WinLauncherE2eNoStderrGui, RuntimeThatRefusesToStartGetsOneBoxWithItsMessage) {
    refuseToStart(classNotFound, 1);
    expectOneBox(boxText(jvmRefused, L"Failed to launch JVM", classNotFoundLines));
}

TEST_F(WinLauncherE2eNoStderrGui, FailedJvmLaunchInTheChildGetsExactlyOneBox) {
    environment.set(L"STANDIN_EXIT_CODE", L"1");
    expectOneBox(boxText(jvmRefusedSilently, L"Failed to launch JVM"));
}

TEST_F(WinLauncherE2eNoStderrGui, RuntimeThatEndsTheProcessDuringItsStartUpGetsOneBox) {
    writeAndExit(L"Error occurred during initialization of VM\r\n"
                 L"Could not reserve enough space for object heap\r\n",
                 1);
    expectOneBox(L"Hello cannot start: the Java runtime could not start with the Java options in "
                 L"its configuration file \"" +
                 image.configPath() +
                 L"\". Check them there, or reinstall Hello.\n\n"
                 L"Error occurred during initialization of VM\n"
                 L"Could not reserve enough space for object heap");
}

// Each way the real Java runtime refuses a start or fails (the Linux tests with
// the real runtime pin how it ends and what it writes; the stand-in does the
// same): one box with the plain first line and the runtime's own lines.
TEST_F(WinLauncherE2eNoStderrGui, EachRefusalOfTheRuntimeGetsOneBoxInItsOwnWords) {
    const std::wstring classPath =
        image.appDir() + L"\\hello.jar;" + image.appDir() + L"\\lib\\dep.jar";
    const std::wstring cfg = image.configPath();
    const std::wstring gone = image.appDir() + L"\\gone.jar";
    struct Case {
        const char* name;
        const wchar_t* mode;
        std::string config;
        std::wstring box;
    };
    std::string heapConfig = classPathConfig;
    heapConfig.replace(heapConfig.find("-Xmx64m"), 7, "-Xmx5q");
    const auto withOption = [](const std::string& option) {
        std::string config = classPathConfig;
        return config.insert(config.find("java-options="), "java-options=" + option + "\n");
    };
    const Case cases[] = {
        {"main class missing", L"main-class", classPathConfig,
         L"Hello cannot start: its main class hello.Main is not in \"" + classPath +
             L"\". Reinstall Hello to restore it.\n\n"
             L"Error: Could not find or load main class hello.Main\n"
             L"Caused by: java.lang.ClassNotFoundException: hello.Main"},
        {"main class missing, in German", L"main-class", withOption("-Duser.language=de"),
         L"Hello cannot start: its main class hello.Main is not in \"" + classPath +
             L"\". Reinstall Hello to restore it.\n\n"
             L"Fehler: Hauptklasse hello.Main konnte nicht gefunden oder geladen werden\n"
             L"Ursache: java.lang.ClassNotFoundException: hello.Main"},
        {"JVM option refused", L"vm-option", withOption("-XX:+UseFooBar"),
         L"Hello cannot start: the Java runtime refuses the option \"-XX:+UseFooBar\" in its "
         L"configuration file \"" +
             cfg +
             L"\". Correct or remove it there, or reinstall Hello.\n\n"
             L"Unrecognized VM option 'UseFooBar'\n"
             L"Error: Could not create the Java Virtual Machine.\n"
             L"Error: A fatal exception has occurred. Program will exit."},
        {"heap size unreadable", L"heap-size", heapConfig,
         L"Hello cannot start: the Java runtime refuses the option \"-Xmx5q\" in its "
         L"configuration file \"" +
             cfg +
             L"\". Correct or remove it there, or reinstall Hello.\n\n"
             L"Invalid maximum heap size: -Xmx5q\n"
             L"Error: Could not create the Java Virtual Machine.\n"
             L"Error: A fatal exception has occurred. Program will exit."},
        {"main jar missing", L"main-jar", "[Application]\napp.mainjar=$APPDIR\\gone.jar\n",
         L"Hello cannot start: its main jar \"" + gone +
             L"\" is missing or cannot be read. Reinstall Hello to restore it.\n\n"
             L"Error: Unable to access jarfile " +
             gone},
        {"main throws", L"main-throws", classPathConfig,
         boxText(uncaughtError, L"Failed to launch JVM",
                 L"Exception in thread \"main\" java.lang.IllegalStateException: boom\n"
                 L"    at T.main(T.java:1)")},
        {"crash", L"crash", classPathConfig,
         L"Hello stopped unexpectedly: the Java runtime ended it with a fatal error; its words "
         L"follow. If it happens again, tell the makers of Hello.\n\n"
         L"#\n# A fatal error has been detected by the Java Runtime Environment:\n#\n"
         L"#  Internal Error (debug.cpp:362), pid=1, tid=2\n"
         L"#  fatal error: OutOfMemory encountered: Java heap space\n#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.writeConfig(c.config);
        environment.set(L"STANDIN_FAIL", c.mode);
        expectOneBox(c.box);
    }
}

// An application that wrote its own error line and ended with 1, and one that
// showed its window and ended with 3: no box, the code passed on.
TEST_F(WinLauncherE2eNoStderrGui, AnApplicationThatRanAndEndedGetsNoBox) {
    writeAndExit(L"ERROR: the application failed\r\n", 1);
    expectNoBoxAndExitCode(1);
    writeAndExit(L"", 3);
    environment.set(L"STANDIN_SHOW_WINDOW", L"1");
    expectNoBoxAndExitCode(3);
}

// The runtime's own words after the application showed its window are the
// application's: it ran, and ended.
TEST_F(WinLauncherE2eNoStderrGui, AnApplicationThatShowedItsWindowGetsNoBoxWhateverItWrote) {
    const std::wstring mainClassNotFound =
        L"Error: Could not find or load main class hello.Main\r\n"
        L"Caused by: java.lang.ClassNotFoundException: hello.Main\r\n";
    writeAndExit(mainClassNotFound, 1);
    // The same words without a window are the runtime's refusal.
    std::vector<SeenBox> boxes;
    runRestarted(boxes);
    EXPECT_EQ(boxes.size(), 1u) << describe(boxes);
    environment.set(L"STANDIN_SHOW_WINDOW", L"1");
    expectNoBoxAndExitCode(1);
}

// The splash screen is shown before the main class is loaded: a start that the
// runtime refuses after it still gets its box.
TEST_F(WinLauncherE2eNoStderrGui, ASplashScreenIsNotTheApplicationsWindow) {
    environment.set(L"STANDIN_SHOW_WINDOW", L"splash").set(L"STANDIN_FAIL", L"main-class");
    std::vector<SeenBox> boxes;
    const std::unique_ptr<StartedProcess> launcher = runRestarted(boxes);
    EXPECT_EQ(launcher->exitCode(), 1u);
    ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
    EXPECT_EQ(boxes[0].text.rfind(L"Hello cannot start: its main class hello.Main is not in", 0),
              0u);
}

TEST_F(WinLauncherE2eNoStderrGui, ChildThatWritesAndEndsWithZeroGetsNoBox) {
    writeAndExit(classNotFound, 0);
    expectNoBoxAndExitCode(0);
}

// java.util.logging writes INFO to standard error; the application then ends
// with its own code, which passes through without a box.
TEST_F(WinLauncherE2eNoStderrGui, ApplicationThatLogsAndExitsWithThreeGetsNoBox) {
    writeAndExit(L"Dec 25, 2026 9:00:00 AM hello.Main main\r\nINFO: started\r\n", 3);
    expectNoBoxAndExitCode(3);
}

TEST_F(WinLauncherE2eNoStderrGui, ApplicationEndedFromOutsideGetsNoBox) {
    environment.set(L"STANDIN_STDERR_TEXT", L"INFO: running\r\n")
        .set(L"STANDIN_SLEEP_MS", L"60000");
    const std::unique_ptr<StartedProcess> launcher = start();
    // The Java side runs once its report is complete: end it as Task Manager does.
    StandinReport result;
    ASSERT_TRUE(StandinReport::waitFor(reportPath, e2e::waitLimitMs, result))
        << "the Java side never ran";
    ASSERT_NE(result.processId(), launcher->id());
    const HANDLE child = OpenProcess(PROCESS_TERMINATE, FALSE, result.processId());
    ASSERT_TRUE(child);
    EXPECT_TRUE(TerminateProcess(child, 1));
    CloseHandle(child);
    std::wstring failure;
    const std::vector<SeenBox> boxes = e2e::closeMessageBoxesUntilExit(*launcher, failure);
    EXPECT_TRUE(failure.empty()) << e2e::toUtf8(failure);
    EXPECT_EQ(launcher->exitCode(), 1u);
    EXPECT_TRUE(boxes.empty()) << describe(boxes);
}

// A native library that closes standard error cannot take the report with it.
TEST_F(WinLauncherE2eNoStderrGui, ClosedStandardErrorStillGetsTheBoxOfAFailedStart) {
    refuseToStart(classNotFound, 1);
    environment.set(L"STANDIN_CLOSE_STDERR", L"1");
    expectOneBox(boxText(jvmRefused, L"Failed to launch JVM", classNotFoundLines));
}

TEST_F(WinLauncherE2eNoStderrGui, NulAndUtf16BytesDoNotCutTheBox) {
    environment.set(L"STANDIN_EXIT_CODE", L"1")
        .set(L"STANDIN_STDERR_HEX",
             hex(std::string("progress\0\n", 10) +
                 std::string("E\0r\0r\0o\0r\0:\0 \0t\0o\0o\0l\0\r\0\n\0", 26)));
    expectOneBox(boxText(jvmRefused, L"Failed to launch JVM", L"progress\uFFFD\nError: tool"));
}

TEST_F(WinLauncherE2eNoStderrGui, ATenMebibyteLineIsCutToFitTheBox) {
    environment.set(L"STANDIN_EXIT_CODE", L"1")
        .set(L"STANDIN_STDERR_BYTES", L"10485760")
        .set(L"STANDIN_STDERR_LINE_BYTES", L"0")
        .set(L"STANDIN_STDERR_TEXT", L"Error: the start\r\n");
    // The kept end of the output is one piece of the long line.
    expectOneBox(boxText(jvmRefused, L"Failed to launch JVM", std::wstring(199, L'x') + L"\u2026"));
}

TEST_F(WinLauncherE2eNoStderrGui, ADeepTraceShowsItsHeadlineAndItsLastLines) {
    std::wstring trace = L"Exception in thread \"main\" java.lang.IllegalStateException: boom\r\n";
    for (int i = 1; i <= 100; ++i) {
        trace += L"\tat hello.Main.frame" + std::to_wstring(i) + L"(Main.java)\r\n";
    }
    refuseToStart(trace, 1);
    // 40 lines in all: three of the launcher, an empty one, the headline, "…"
    // and the last 34 frames.
    std::wstring lines =
        L"Exception in thread \"main\" java.lang.IllegalStateException: boom\n\u2026";
    for (int i = 67; i <= 100; ++i) {
        lines += L"\n    at hello.Main.frame" + std::to_wstring(i) + L"(Main.java)";
    }
    expectOneBox(boxText(uncaughtError, L"Failed to launch JVM", lines));
}

TEST_F(WinLauncherE2eNoStderrGui,
       ChildWritingAMebibyteIsNeverBlockedAndOnFailureTheBoxShowsTheEnd) {
    environment.set(L"STANDIN_STDERR_BYTES", L"1048576");
    for (const int code : {0, 3}) {
        SCOPED_TRACE(code);
        environment.set(L"STANDIN_EXIT_CODE", std::to_wstring(code));
        std::vector<SeenBox> boxes;
        const std::unique_ptr<StartedProcess> launcher = runRestarted(boxes);
        EXPECT_EQ(launcher->exitCode(), code == 0 ? 0u : 1u);
        if (code == 0) {
            EXPECT_TRUE(boxes.empty()) << describe(boxes);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
        std::wstring lastLines = L"\u2026";
        for (int i = 0; i < 35; ++i) {
            lastLines += L"\n" + std::wstring(63, L'x');
        }
        EXPECT_EQ(boxes[0].text, boxText(jvmRefused, L"Failed to launch JVM", lastLines));
    }
}

TEST_F(WinLauncherE2eGui, WithRedirectedStandardErrorTheRuntimesMessageGoesThereAndNoBoxShows) {
    image.writeConfig(classPathConfig);
    environment.set(L"STANDIN_STDERR_TEXT", classNotFound)
        .set(L"STANDIN_EXIT_CODE", L"1")
        .set(L"STANDIN_EXIT_PROCESS", L"1");
    std::vector<SeenBox> boxes;
    const std::unique_ptr<StartedProcess> launcher = runClosingBoxes({}, boxes);
    EXPECT_EQ(launcher->exitCode(), 1u);
    EXPECT_TRUE(boxes.empty()) << describe(boxes);
    EXPECT_EQ(launcher->standardError(), e2e::toUtf8(classNotFound));
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
}

TEST_F(WinLauncherE2e, PathListingTheAppDirInOtherLetterCaseStartsDirectly) {
    image.writeConfig(classPathConfig);
    // The launcher compares letter case as the C runtime's default locale does,
    // A to Z only.
    const std::wstring path = pathWithoutAppDir + L";" + e2e::asciiUpperCase(image.appDir());
    environment.set(L"PATH", path);
    const std::unique_ptr<StartedProcess> launcher = run({L"one", L"two words"});
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_EQ(result.processId(), launcher->id()) << "restarted";
    EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(path));
    EXPECT_EQ(result.arguments(), ansi(expectedArguments({L"one", L"two words"})));
}

TEST_F(WinLauncherE2e, NoRestartSettingDecidesWhetherTheLauncherRestarts) {
    const struct {
        const char* value;
        bool restart;
    } cases[] = {{"true", false}, {"TRUE", false}, {"5", false}, {"0", true}, {"yes", true}};
    for (const auto& setting : cases) {
        SCOPED_TRACE(setting.value);
        image.writeConfig(classPathConfigWith(std::string("win.norestart=") + setting.value));
        const std::unique_ptr<StartedProcess> launcher = run();
        EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
        const StandinReport result = report();
        ASSERT_FALSE(result.empty()) << "the Java side never ran";
        EXPECT_EQ(result.processId() != launcher->id(), setting.restart);
        // Without a restart the launcher extends PATH itself before the start.
        EXPECT_EQ(result.bytes("env.PATH"), e2e::toUtf8(pathWithAppDir()));
        EXPECT_EQ(result.arguments(), ansi(expectedArguments({L"configured"})));
    }
}

TEST_F(WinLauncherE2e, PackageConfigurationInLocalAppDataWinsOverTheOthers) {
    image.writeConfig("[Application]\napp.mainclass=app.Main\n");
    e2e::writeFile(image.appDir() + L"\\.package", "Hello Package\r\n");
    const std::wstring local = temp / L"local";
    const std::wstring roaming = temp / L"roaming";
    e2e::writeFile(local + L"\\Hello Package\\Hello.cfg",
                   "[Application]\napp.mainclass=user.Main\n");
    e2e::writeFile(roaming + L"\\Hello Package\\Hello.cfg",
                   "[Application]\napp.mainclass=roaming.Main\n");
    environment.set(L"LOCALAPPDATA", local).set(L"APPDATA", roaming);
    const std::unique_ptr<StartedProcess> launcher = run();
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_NE(result.processId(), launcher->id()) << "no restart";
    const std::wstring path = image.launcherPath();
    EXPECT_EQ(result.arguments(), ansi({path, L"-Dtarvik.app-path=" + path, L"user.Main"}));
}

TEST_F(WinLauncherE2e, PackageWithoutPerUserConfigurationUsesTheAppDir) {
    image.writeConfig("[Application]\napp.mainclass=app.Main\n");
    e2e::writeFile(image.appDir() + L"\\.package", "Hello Package");
    environment.set(L"LOCALAPPDATA", temp / L"local").set(L"APPDATA", temp / L"roaming");
    const std::unique_ptr<StartedProcess> launcher = run();
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    const std::wstring path = image.launcherPath();
    EXPECT_EQ(result.arguments(), ansi({path, L"-Dtarvik.app-path=" + path, L"app.Main"}));
}

TEST_F(WinLauncherE2e, KillingTheLauncherEndsTheRestartedChild) {
    image.writeConfig(classPathConfig);
    // Longer than any wait below: the child must not end on its own.
    environment.set(L"STANDIN_SLEEP_MS", L"600000");
    const std::unique_ptr<StartedProcess> launcher = start();
    StandinReport result;
    ASSERT_TRUE(StandinReport::waitFor(reportPath, e2e::waitLimitMs, result))
        << "the Java side never ran";
    const DWORD childId = result.processId();
    ASSERT_NE(childId, launcher->id()) << "no restart";
    const e2e::OpenedProcess child(childId);
    ASSERT_TRUE(child.opened());
    // Two launcher processes: the one started and its restarted child.
    EXPECT_EQ(e2e::parentOf(childId), launcher->id());
    EXPECT_EQ(e2e::programOf(childId), L"Hello.exe");
    EXPECT_EQ(e2e::programOf(launcher->id()), L"Hello.exe");
    ASSERT_TRUE(child.running());
    ASSERT_TRUE(launcher->running());

    TerminateProcess(launcher->handle(), 9);
    ASSERT_TRUE(launcher->waitForExit(e2e::waitLimitMs));
    // The job's last handle closed with the launcher.
    EXPECT_TRUE(child.waitForExit(e2e::waitLimitMs)) << "the child outlived the launcher";
}

TEST_F(WinLauncherE2e, TenThousandArgumentsReachTheRestartedChild) {
    image.writeConfig(classPathConfig);
    std::vector<std::wstring> arguments;
    for (int i = 0; i < 10000; ++i) {
        arguments.push_back(std::wstring(1, static_cast<wchar_t>(L'a' + i % 26)));
    }
    expectRestartedChildGot(*run(arguments), arguments);
}

// The longest command line Windows takes, without its terminating zero.
constexpr size_t longestCommandLine = 32766;

TEST_F(WinLauncherE2e, CommandLineAtTheLimitReachesTheRestartedChildWhole) {
    image.writeConfig(classPathConfig);
    // Plain words and words with a blank: the restart writes them as they come.
    std::vector<std::wstring> arguments;
    size_t length = e2e::commandLine(image.launcherPath(), {}).size();
    while (length + 1000 < longestCommandLine) {
        arguments.push_back(arguments.size() % 5 == 0 ? L"two words" : L"w");
        // The argument and the blank before it.
        length += e2e::commandLine(L"", {arguments.back()}).size();
    }
    arguments.push_back(std::wstring(longestCommandLine - length - 1, L'f'));
    ASSERT_EQ(e2e::commandLine(image.launcherPath(), arguments).size(), longestCommandLine);
    expectRestartedChildGot(*run(arguments), arguments);
}

TEST_F(WinLauncherE2e, EightThousandQuotesReachTheRestartedChild) {
    image.writeConfig(classPathConfig);
    // Each argument a lone quote, written escaped: about 24,000 characters. Quoted
    // whole, as in "\"", they would not fit into a command line.
    std::wstring given = L"\"" + image.launcherPath() + L"\"";
    for (int i = 0; i < 8000; ++i) {
        given += L" \\\"";
    }
    DeleteFileW(reportPath.c_str());
    StartedProcess launcher(image.launcherPath(), e2e::CommandLineText{given}, environment, workDir,
                            outputDir);
    ASSERT_TRUE(launcher.waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
    expectRestartedChildGot(launcher, std::vector<std::wstring>(8000, L"\""));
}

TEST_F(WinLauncherE2eGui, CommandLinePastTheLimitAfterQuotingFailsWithAMessage) {
    image.writeConfig(classPathConfig);
    // "x y" and 20 backslashes, written with the blank alone in quotes; the
    // restart encloses the whole argument, which doubles the backslashes before
    // the closing quote.
    const std::wstring backslashes(20, L'\\');
    const std::wstring program = L"\"" + image.launcherPath() + L"\"";
    std::wstring given = program;
    std::wstring restart = program;
    for (int i = 0; i < 1000; ++i) {
        given += L" x\" \"y" + backslashes;
        restart += L" \"x y" + backslashes + backslashes + L"\"";
    }
    ASSERT_LE(given.size(), longestCommandLine);
    ASSERT_GT(restart.size(), longestCommandLine);
    DeleteFileW(reportPath.c_str());
    StartedProcess launcher(image.launcherPath(), e2e::CommandLineText{given}, environment, workDir,
                            outputDir);
    std::wstring failure;
    const std::vector<SeenBox> boxes = e2e::closeMessageBoxesUntilExit(launcher, failure);
    ASSERT_TRUE(failure.empty()) << e2e::toUtf8(failure);
    const std::wstring message = L"Cannot start \"" + image.launcherPath() +
                                 L"\": its command line would be " +
                                 std::to_wstring(restart.size()) +
                                 L" characters long, more than the 32766 that Windows allows";
    EXPECT_EQ(launcher.exitCode(), 1u);
    EXPECT_EQ(launcher.standardError(), e2e::toUtf8(message) + "\r\n");
    ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
    EXPECT_EQ(boxes[0].text, boxText(couldNotStart, message));
    EXPECT_EQ(boxes[0].processId, launcher.id());
    EXPECT_TRUE(report().empty()) << "the Java side ran";
}

// A first-started launcher takes no report channel, however the variable names
// one: its failure gets its own box, and a section that another process handed
// it is left as it was.
TEST_F(WinLauncherE2eGui, AFirstStartTakesNoReportChannelFromItsEnvironment) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const DWORD sectionSize = 64 * 1024;
    const HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0,
                                              sectionSize, nullptr);
    ASSERT_TRUE(section);
    const std::wstring number = std::to_wstring(reinterpret_cast<std::uintptr_t>(section));
    for (const std::wstring& value : {number, L" " + number, L"+" + number, L"00" + number}) {
        SCOPED_TRACE(e2e::toUtf8(value));
        environment.set(L"TARVIK_LAUNCHER_FAILURE_REPORT", value);
        expectFailure(configurationUnusable(image.configPath(), true),
                      L"Error opening \"" + image.configPath() +
                          L"\" file: No such file or directory");
        const char* const view =
            static_cast<const char*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, sectionSize));
        ASSERT_TRUE(view);
        EXPECT_TRUE(std::all_of(view, view + sectionSize, [](char byte) { return byte == 0; }))
            << "the launcher wrote into the section";
        UnmapViewOfFile(view);
    }
    CloseHandle(section);
}

TEST_F(WinLauncherE2eGui, MissingConfigurationFails) {
    expectFailure(configurationUnusable(image.configPath(), true),
                  L"Error opening \"" + image.configPath() + L"\" file: No such file or directory");
}

TEST_F(WinLauncherE2eGui, RuntimeWithoutJavaLauncherLibraryFails) {
    image.writeConfig(classPathConfig);
    ASSERT_TRUE(DeleteFileW(image.runtimeLibraryPath().c_str()));
    expectFailure(runtimeMissing(image.root() + L"\\runtime"),
                  L"Failed to find JVM in \"" + image.root() + L"\\runtime\" directory.");
}

TEST_F(WinLauncherE2eGui, MalformedSectionHeaderFails) {
    image.writeConfig("[Application]\napp.mainclass=hello.Main\n[JavaOptions\n");
    expectFailure(configurationUnusable(image.configPath(), false),
                  L"Error parsing [" + image.configPath() + L"] file at 3: Missing ']' character");
}

TEST_F(WinLauncherE2eGui, PackageFileThatIsADirectoryFails) {
    image.writeConfig(classPathConfig);
    e2e::makeDirectories(image.appDir() + L"\\.package");
    expectFailure(couldNotStart,
                  L"Error opening \"" + image.appDir() + L"\\.package\" file: Permission denied");
}

// What is not a regular file is refused at once, with the message of a file that
// cannot be opened: a FIFO would block the launcher, /dev/zero would be read
// until memory runs out. A Java launcher library that is a FIFO is not found.
// The host made these files (see make-special-files).
TEST_F(WinLauncherE2eGui, FilesThatAreNotRegularFilesAreRefused) {
    const std::wstring special = e2e::buildPath(LAUNCHER_E2E_SPECIAL_FILES);
    const e2e::LauncherImage fifoConfig(special + L"\\fifo-config");
    const e2e::LauncherImage zeroConfig(special + L"\\zero-config");
    image.writeConfig(
        classPathConfigWith("app.runtime=" + e2e::toUtf8(special) + "\\fifo-runtime"));
    const struct {
        const e2e::LauncherImage& image;
        std::wstring headline;
        std::wstring message;
    } cases[] = {
        // Wine's GetFileAttributesW finds no FIFO or device, so the box calls the
        // file missing; Windows has no such files.
        {fifoConfig, configurationUnusable(fifoConfig.configPath(), true),
         L"Error opening \"" + fifoConfig.configPath() + L"\" file: Invalid argument"},
        {zeroConfig, configurationUnusable(zeroConfig.configPath(), true),
         L"Error opening \"" + zeroConfig.configPath() + L"\" file: Invalid argument"},
        {image, runtimeMissing(special + L"\\fifo-runtime"),
         L"Failed to find JVM in \"" + special + L"\\fifo-runtime\" directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(e2e::toUtf8(c.image.root()));
        const std::unique_ptr<StartedProcess> launcher = startProgram(c.image.launcherPath(), {});
        std::wstring failure;
        const std::vector<SeenBox> boxes = e2e::closeMessageBoxesUntilExit(*launcher, failure);
        EXPECT_TRUE(failure.empty()) << e2e::toUtf8(failure);
        EXPECT_EQ(launcher->exitCode(), 1u);
        EXPECT_EQ(launcher->standardError(), e2e::toUtf8(c.message) + "\r\n");
        ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
        EXPECT_EQ(boxes[0].text, boxText(c.headline, c.message));
        EXPECT_TRUE(report().empty()) << "the Java side ran";
    }
}

TEST_F(WinLauncherE2eGui, JavaLauncherLibraryWithoutEntryPointFails) {
    image.writeConfig(classPathConfig);
    image.useRuntimeLibrary(e2e::buildPath(LAUNCHER_E2E_NOENTRY_JLI));
    environment.set(L"PATH", pathWithAppDir());
    std::vector<SeenBox> boxes;
    const std::unique_ptr<StartedProcess> launcher = runClosingBoxes({}, boxes);
    EXPECT_EQ(launcher->exitCode(), 1u);
    const std::string message = launcher->standardError();
    EXPECT_EQ(message.rfind("GetProcAddress(", 0), 0u) << message;
    ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
    EXPECT_EQ(boxes[0].caption, L"Hello.exe");
    EXPECT_EQ(boxes[0].text,
              boxText(couldNotStart, e2e::fromUtf8(message.substr(0, message.size() - 2))));
}

// The commonest mistake on Windows on Arm: a runtime for x64 beside the ARM64
// launcher, and the other ways round, in a direct start and in a restart.
TEST_F(WinLauncherE2eGui, RuntimeForAnotherProcessorIsNamedInTheBox) {
    image.writeConfig(classPathConfig);
    const struct {
        unsigned short machine;
        const wchar_t* name;
    } machines[] = {{0x8664, L"x64"}, {0xaa64, L"ARM64"}, {0x014c, L"x86"}};
    for (const auto& machine : machines) {
        if (std::wstring(machine.name) == test::ownProcessor) {
            continue;
        }
        for (const bool restart : {false, true}) {
            SCOPED_TRACE(e2e::toUtf8(machine.name) + (restart ? " restart" : " direct"));
            const std::wstring library =
                temp / (std::wstring(L"foreign-") + machine.name + L".dll");
            e2e::writeFile(library, test::peHeadFor(machine.machine));
            image.useRuntimeLibrary(library);
            environment.set(L"PATH", restart ? pathWithoutAppDir : pathWithAppDir());
            std::vector<SeenBox> boxes;
            const std::unique_ptr<StartedProcess> launcher = runClosingBoxes({}, boxes);
            EXPECT_EQ(launcher->exitCode(), 1u);
            EXPECT_TRUE(report().empty()) << "the Java side ran";
            const std::string message = launcher->standardError();
            const std::string start = "LoadLibraryW(" + e2e::toUtf8(image.runtimeLibraryPath()) +
                                      ") failed. System error [193](";
            ASSERT_EQ(message.rfind(start, 0), 0u) << message;
            ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
            EXPECT_EQ(boxes[0].processId, launcher->id());
            std::wstring shown = e2e::fromUtf8(message.substr(0, message.size() - 2));
            for (size_t at = shown.find(L"%1"); at != std::wstring::npos; at = shown.find(L"%1")) {
                shown.replace(at, 2, image.runtimeLibraryPath());
            }
            EXPECT_EQ(boxes[0].text,
                      boxText(L"The Java runtime in \"" + image.root() + L"\\runtime\" is for " +
                                  machine.name + L" processors; this copy of Hello is for " +
                                  test::ownProcessor + L" processors. Install the " +
                                  test::ownProcessor +
                                  L" version of Hello, or put a Java runtime for " +
                                  test::ownProcessor + L" into that folder.",
                              shown));
            EXPECT_EQ(boxes[0].text.find(L"%1"), std::wstring::npos);
        }
    }
}

// An image whose launcher path is longer than MAX_PATH. Windows starts no program
// by such a path; the way to start it is its short (8.3) form. Started so, the
// launcher still knows itself by its long path, which the Java side handles.
// Whether a program at this path can be started at all. The arm64 build of
// Wine 8 hands the new process a garbled image name when the long form of the
// path is beyond MAX_PATH, so that no start from such a place can be tried there.
bool canStartProgramAt(const std::wstring& path) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + path + L"\"";
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &process)) {
        return false;
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

class WinLauncherE2eDeep : public WinLauncherE2eBase {
protected:
    WinLauncherE2eDeep() : deepImage(deepRoot()) {
        deepImage.writeConfig(classPathConfig);
        wchar_t shortPath[MAX_PATH] = {};
        const DWORD length = GetShortPathNameW(e2e::extendedPath(deepImage.launcherPath()).c_str(),
                                               shortPath, MAX_PATH);
        const std::wstring prefix = e2e::extendedPath(L"");
        if (length > 0 && length < MAX_PATH && std::wstring(shortPath).rfind(prefix, 0) == 0) {
            shortLauncherPath = shortPath + prefix.size();
        }
    }

    void SetUp() override {
        ASSERT_GT(deepImage.launcherPath().size(), static_cast<size_t>(MAX_PATH));
        ASSERT_FALSE(shortLauncherPath.empty()) << "no short name for the launcher";
        if (!canStartProgramAt(shortLauncherPath)) {
            GTEST_SKIP() << "this system starts no program whose full path is longer than MAX_PATH";
        }
    }

    std::wstring deepRoot() const {
        std::wstring root = temp.path();
        while (root.size() <= MAX_PATH) {
            root += L"\\a-directory-that-makes-the-path-longer";
        }
        return root;
    }

    e2e::LauncherImage deepImage;
    std::wstring shortLauncherPath;
};

class WinLauncherE2eDeepGui : public WinLauncherE2eDeep {};

// PATH lists the application directory by its long path, as the restart leaves
// it: no restart, and the launcher path and the directory macros in their long
// form, whichever form the launcher was started by.
TEST_F(WinLauncherE2eDeep, LauncherBeyondMaxPathStartsTheApplicationDirectly) {
    environment.set(L"PATH", pathWithoutAppDir + L";" + deepImage.appDir());
    const std::unique_ptr<StartedProcess> launcher = startProgram(shortLauncherPath, {});
    ASSERT_TRUE(launcher->waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_EQ(result.processId(), launcher->id()) << "restarted";
    EXPECT_EQ(result.arguments(),
              ansi(classPathArguments(deepImage.launcherPath(), {L"configured"})));
}

// The restart of a launcher installed beyond MAX_PATH goes by its short path.
// Whether Wine starts a program from a process whose own image lies beyond
// MAX_PATH depends on what that process holds in its heap, not on the call: the
// same launcher built with and without its own heap functions has shown both,
// and the system's CreateProcessW fails with "file not found" in the one case.
// Either outcome is taken, each checked in full: the application runs in the
// restarted child, which knows itself by the long path and finds the application
// directory once in PATH, or the launcher tells the user, as it does of any
// failure.
TEST_F(WinLauncherE2eDeepGui, TheRestartBeyondMaxPathRunsTheApplicationOrSaysWhy) {
    environment.set(L"PATH", pathWithoutAppDir).set(L"STANDIN_REPORT_VARS", L"PATH");
    const std::unique_ptr<StartedProcess> launcher = startProgram(shortLauncherPath, {});
    std::wstring failure;
    const std::vector<SeenBox> boxes = e2e::closeMessageBoxesUntilExit(*launcher, failure);
    ASSERT_TRUE(failure.empty()) << e2e::toUtf8(failure);
    const std::string message = launcher->standardError();
    if (launcher->exitCode() == 0) {
        EXPECT_TRUE(boxes.empty()) << describe(boxes);
        const StandinReport result = report();
        ASSERT_FALSE(result.empty()) << "the Java side never ran";
        EXPECT_NE(result.processId(), launcher->id()) << "not restarted";
        EXPECT_EQ(result.bytes("env.PATH"),
                  e2e::toUtf8(pathWithoutAppDir + L";" + deepImage.appDir()));
        EXPECT_EQ(result.arguments(),
                  ansi(classPathArguments(deepImage.launcherPath(), {L"configured"})));
        return;
    }
    EXPECT_EQ(launcher->exitCode(), 1u);
    EXPECT_TRUE(report().empty()) << "the Java side ran";
    ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
    EXPECT_EQ(boxes[0].caption, L"Hello.exe");
    EXPECT_EQ(boxes[0].processId, launcher->id());
    const std::wstring start = L"CreateProcess[suspended][visible][inherit](" + shortLauncherPath +
                               L", " + shortLauncherPath + L") failed.";
    EXPECT_EQ(message.rfind(e2e::toUtf8(start), 0), 0u) << message;
    ASSERT_GE(message.size(), 2u);
    // What the short path's failure means: the install path is too long.
    EXPECT_EQ(boxes[0].text,
              boxText(L"Hello cannot start: its path is too long (" +
                          std::to_wstring(deepImage.launcherPath().size()) +
                          L" characters; Windows starts programs from paths of at most 259). "
                          L"Move Hello into a folder with a shorter path, or install it there.",
                      e2e::fromUtf8(message.substr(0, message.size() - 2))));
}

} // namespace
