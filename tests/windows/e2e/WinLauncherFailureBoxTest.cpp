// WinLauncherFailureBoxTest.cpp - what a failed start of the GUI launcher tells
// the user under Wine: the one box, from the launcher itself or, after a
// restart, from the waiting launcher with the Java runtime's own words, and no
// box for an application that ran (only Win32 specific code).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "WinForeignPe.h"
#include "WinLauncherE2eFixture.h"

namespace e2e {
namespace {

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
         "", 0, configurationUnusable(image.configFile().wstring(), false),
         L"Error parsing [" + image.configFile().wstring() +
             L"] file at 4: The value of java-options holds a NUL character"},
        {"main class", withNul("[Application]\r\napp.mainclass=h.Ma\0in\r\n"), "", 0,
         configurationUnusable(image.configFile().wstring(), false),
         L"Error parsing [" + image.configFile().wstring() +
             L"] file at 2: The value of app.mainclass holds a NUL character"},
        {"package name", classPathConfig, withNul("a\0b\r\n"), 0, couldNotStart,
         L"The first line of \"" + image.appDir().wstring() +
             L"\\.package\" file holds a NUL character, which no package name can hold"},
        {"oversized configuration", classPathConfig, "", 16 * 1024 * 1024 + 1,
         configurationUnusable(image.configFile().wstring(), false),
         L"\"" + image.configFile().wstring() +
             L"\" file is too large: 16777217 bytes, more than the 16777216 bytes (16 MiB) that "
             L"the launcher reads"},
    };
    const std::wstring packagePath = image.appDir().wstring() + L"\\.package";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        image.writeConfig(c.config);
        DeleteFileW(packagePath.c_str());
        if (!c.packageFile.empty()) {
            e2e::writeFile(packagePath, c.packageFile);
        }
        if (c.configSize != 0) {
            std::filesystem::resize_file(image.configFile().wstring(), c.configSize);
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
                 image.configFile().wstring() +
                 L"\". Check them there, or reinstall Hello.\n\n"
                 L"Error occurred during initialization of VM\n"
                 L"Could not reserve enough space for object heap");
}

// Each way the real Java runtime refuses a start or fails (the Linux tests with
// the real runtime pin how it ends and what it writes; the stand-in does the
// same): one box with the plain first line and the runtime's own lines.
TEST_F(WinLauncherE2eNoStderrGui, EachRefusalOfTheRuntimeGetsOneBoxInItsOwnWords) {
    const std::wstring classPath =
        image.appDir().wstring() + L"\\hello.jar;" + image.appDir().wstring() + L"\\lib\\dep.jar";
    const std::wstring cfg = image.configFile().wstring();
    const std::wstring gone = image.appDir().wstring() + L"\\gone.jar";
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
        expectFailure(configurationUnusable(image.configFile().wstring(), true),
                      L"Error opening \"" + image.configFile().wstring() +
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

TEST_F(WinLauncherE2eGui, RuntimeWithoutJavaLauncherLibraryFails) {
    image.writeConfig(classPathConfig);
    ASSERT_TRUE(DeleteFileW(image.runtimeLibrary().wstring().c_str()));
    expectFailure(runtimeMissing(image.root().wstring() + L"\\runtime"),
                  L"Failed to find JVM in \"" + image.root().wstring() + L"\\runtime\" directory.");
}

TEST_F(WinLauncherE2eGui, MalformedSectionHeaderFails) {
    image.writeConfig("[Application]\napp.mainclass=hello.Main\n[JavaOptions\n");
    expectFailure(configurationUnusable(image.configFile().wstring(), false),
                  L"Error parsing [" + image.configFile().wstring() +
                      L"] file at 3: Missing ']' character");
}

TEST_F(WinLauncherE2eGui, PackageFileThatIsADirectoryFails) {
    image.writeConfig(classPathConfig);
    e2e::makeDirectories(image.appDir().wstring() + L"\\.package");
    expectFailure(couldNotStart, L"Error opening \"" + image.appDir().wstring() +
                                     L"\\.package\" file: Permission denied");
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
            const std::string start = "LoadLibraryW(" +
                                      e2e::toUtf8(image.runtimeLibrary().wstring()) +
                                      ") failed. System error [193](";
            ASSERT_EQ(message.rfind(start, 0), 0u) << message;
            ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
            EXPECT_EQ(boxes[0].processId, launcher->id());
            std::wstring shown = e2e::fromUtf8(message.substr(0, message.size() - 2));
            for (size_t at = shown.find(L"%1"); at != std::wstring::npos; at = shown.find(L"%1")) {
                shown.replace(at, 2, image.runtimeLibrary().wstring());
            }
            EXPECT_EQ(boxes[0].text,
                      boxText(L"The Java runtime in \"" + image.root().wstring() +
                                  L"\\runtime\" is for " + machine.name +
                                  L" processors; this copy of Hello is for " + test::ownProcessor +
                                  L" processors. Install the " + test::ownProcessor +
                                  L" version of Hello, or put a Java runtime for " +
                                  test::ownProcessor + L" into that folder.",
                              shown));
            EXPECT_EQ(boxes[0].text.find(L"%1"), std::wstring::npos);
        }
    }
}

} // namespace
} // namespace e2e
