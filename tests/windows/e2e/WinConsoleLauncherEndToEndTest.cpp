// WinConsoleLauncherEndToEndTest.cpp - the console launchers started as a script or a
// command prompt starts them, in an application image with the stand-in Java runtime
// (only Win32 specific code). Cases of suite WinConsoleLauncherE2e need no display;
// those of WinConsoleLauncherE2eGui start the launcher on a console of the test
// program's own, which Wine shows only on a display, and watch for message boxes.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "WinForeignPe.h"
#include "WinLauncherImage.h"
#include "WinLauncherProcess.h"

namespace {

using e2e::LauncherVariant;
using e2e::SeenBox;
using e2e::StandardError;
using e2e::StandinReport;
using e2e::StartedProcess;

const char* const mainClassConfig = "[Application]\napp.mainclass=hello.Main\n";

const struct ConsoleVariant {
    const char* name;
    LauncherVariant variant;
    // How the Java side receives the arguments: in the ANSI code page or in UTF-8.
    std::string (*encode)(const std::wstring& text);
} consoleVariants[] = {{"console", LauncherVariant::Console, e2e::toAnsi},
                       {"console-utf8", LauncherVariant::ConsoleUtf8, e2e::toUtf8}};

std::string describe(const std::vector<SeenBox>& boxes) {
    std::string text;
    for (const SeenBox& box : boxes) {
        text += "[" + e2e::toUtf8(box.caption) + ": " + e2e::toUtf8(box.text) + "] ";
    }
    return text;
}

std::string describe(const std::vector<std::wstring>& lines) {
    std::string text;
    for (const std::wstring& line : lines) {
        text += e2e::toUtf8(line) + "\n";
    }
    return text;
}

size_t countLinesWith(const std::vector<std::wstring>& lines, const std::wstring& part) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&part](const auto& line) {
        return line.find(part) != std::wstring::npos;
    }));
}

std::vector<std::wstring> linesOf(const std::string& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(e2e::fromUtf8(line));
        start = end + 1;
    }
    return lines;
}

class WinConsoleLauncherE2eBase : public ::testing::Test {
protected:
    WinConsoleLauncherE2eBase() {
        e2e::makeDirectories(workDir);
        e2e::makeDirectories(outputDir);
        environment.set(L"STANDIN_REPORT_FILE", reportPath);
        environment.set(L"PATH", L"C:\\windows\\system32;C:\\windows");
    }

    // A report left by an earlier start of the same test must not count.
    std::unique_ptr<StartedProcess> start(const e2e::LauncherImage& launcher,
                                          const std::vector<std::wstring>& arguments,
                                          StandardError standardError, DWORD creationFlags = 0) {
        DeleteFileW(reportPath.c_str());
        return std::make_unique<StartedProcess>(launcher.launcher().wstring(), arguments,
                                                environment, workDir, outputDir, standardError,
                                                creationFlags);
    }

    // Starts the launcher and waits for it to end; a launcher still running after
    // the wait limit fails the test.
    std::unique_ptr<StartedProcess> run(const e2e::LauncherImage& launcher,
                                        const std::vector<std::wstring>& arguments,
                                        StandardError standardError, DWORD creationFlags = 0) {
        std::unique_ptr<StartedProcess> process =
            start(launcher, arguments, standardError, creationFlags);
        if (!process->waitForExit(e2e::waitLimitMs)) {
            ADD_FAILURE() << "The launcher did not end";
            process->endTree();
        }
        return process;
    }

    // Starts the launcher and closes any message box of its processes until it
    // ends: a console launcher should show none.
    std::unique_ptr<StartedProcess> runClosingBoxes(const e2e::LauncherImage& launcher,
                                                    StandardError standardError,
                                                    std::vector<SeenBox>& boxes) {
        std::unique_ptr<StartedProcess> process = start(launcher, {}, standardError);
        std::wstring failure;
        boxes = e2e::closeMessageBoxesUntilExit(*process, failure);
        if (!failure.empty()) {
            ADD_FAILURE() << e2e::toUtf8(failure);
        }
        return process;
    }

    StandinReport report() const { return StandinReport::read(reportPath); }

    // The Java side ran in a restarted child with the configuration's vector and
    // these arguments.
    void expectRestartedChildGot(const ConsoleVariant& variant, const e2e::LauncherImage& launcher,
                                 const StartedProcess& process,
                                 const std::vector<std::wstring>& arguments) const {
        const StandinReport result = report();
        ASSERT_FALSE(result.empty()) << "the Java side never ran";
        EXPECT_NE(result.processId(), process.id()) << "no restart";
        std::vector<std::string> expected{
            variant.encode(launcher.launcher().wstring()),
            variant.encode(L"-Dtarvik.app-path=" + launcher.launcher().wstring()), "hello.Main"};
        for (const std::wstring& argument : arguments) {
            expected.push_back(variant.encode(argument));
        }
        EXPECT_EQ(result.arguments(), expected);
    }

    e2e::LauncherImage consoleImage(const ConsoleVariant& variant) const {
        // A blank and a non-ASCII letter in the path, as users' directories have.
        e2e::LauncherImage image{e2e::ImagePlace(L"Hello",
                                                 temp / (e2e::fromUtf8(variant.name) + L" \u00e9"),
                                                 e2e::launcherProgram(variant.variant))};
        image.writeConfig(mainClassConfig);
        return image;
    }

    test::TempDir temp;
    const std::wstring workDir = temp / L"work";
    const std::wstring outputDir = temp / L"output";
    const std::wstring reportPath = temp / L"report.txt";
    e2e::Environment environment = e2e::Environment::cleanCopy();
};

class WinConsoleLauncherE2e : public WinConsoleLauncherE2eBase {};

TEST_F(WinConsoleLauncherE2e, EachConsoleLauncherPassesTheExitCodeOfItsRestartedChildOn) {
    // The last code is a status of a process the system ended.
    for (const ConsoleVariant& variant : consoleVariants) {
        SCOPED_TRACE(variant.name);
        const e2e::LauncherImage image = consoleImage(variant);
        for (const DWORD code : {0ul, 3ul, 255ul, 0xC0000005ul}) {
            SCOPED_TRACE(code);
            environment.set(L"STANDIN_EXIT_CODE", std::to_wstring(static_cast<int>(code)))
                .set(L"STANDIN_EXIT_PROCESS", L"1")
                .set(L"STANDIN_STDERR_TEXT", L"from the application\r\n");
            const std::unique_ptr<StartedProcess> launcher =
                run(image, {L"one", L"two words", L"\u00e4"}, StandardError::File);
            EXPECT_EQ(launcher->exitCode(), code);
            expectRestartedChildGot(variant, image, *launcher, {L"one", L"two words", L"\u00e4"});
            // The child writes to the standard error it shares with the launcher.
            EXPECT_EQ(launcher->standardError(), "from the application\r\n");
        }
    }
}

// Started without a console (DETACHED_PROCESS) but with its standard error
// redirected, as by a service or a build tool: the debug log goes to that
// standard error, from the launcher and from its restarted child, and no console
// is made for it.
TEST_F(WinConsoleLauncherE2e, DetachedConsoleLauncherWritesItsDebugLogToItsStandardError) {
    const ConsoleVariant& variant = consoleVariants[0];
    const e2e::LauncherImage image = consoleImage(variant);
    environment.set(L"TARVIK_DEBUG", L"true");
    const std::unique_ptr<StartedProcess> launcher =
        run(image, {L"one"}, StandardError::File, DETACHED_PROCESS);
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    expectRestartedChildGot(variant, image, *launcher, {L"one"});
    const std::vector<std::wstring> lines = linesOf(launcher->standardError());
    EXPECT_EQ(countLinesWith(lines, L"Entering app::launch"), 2u) << describe(lines);
}

class WinConsoleLauncherE2eGui : public WinConsoleLauncherE2eBase {
protected:
    e2e::TestConsole console;
};

TEST_F(WinConsoleLauncherE2eGui, FromAConsoleTheApplicationWritesThereAndItsExitCodePassesThrough) {
    environment.set(L"STANDIN_STDERR_TEXT", L"from the application\r\n")
        .set(L"STANDIN_EXIT_PROCESS", L"1");
    for (const ConsoleVariant& variant : consoleVariants) {
        SCOPED_TRACE(variant.name);
        const e2e::LauncherImage image = consoleImage(variant);
        for (const int code : {0, 3}) {
            SCOPED_TRACE(code);
            console.clear();
            environment.set(L"STANDIN_EXIT_CODE", std::to_wstring(code));
            std::vector<SeenBox> boxes;
            const std::unique_ptr<StartedProcess> launcher =
                runClosingBoxes(image, StandardError::Console, boxes);
            EXPECT_EQ(launcher->exitCode(), static_cast<DWORD>(code));
            EXPECT_TRUE(boxes.empty()) << describe(boxes);
            expectRestartedChildGot(variant, image, *launcher, {});
            const std::vector<std::wstring> lines = console.lines();
            EXPECT_EQ(lines, std::vector<std::wstring>{L"from the application"}) << describe(lines);
        }
    }
}

const std::wstring classNotFound = L"Error: Could not find or load main class x.Y\r\n"
                                   L"Caused by: java.lang.ClassNotFoundException: x.Y\r\n";

// A failure, in the launcher or in its restarted child, reaches the console once, in
// the words of the GUI launcher's box (its plain first line, then the message), and
// ends the launcher with exit code 1; no message box waits for a click.
TEST_F(WinConsoleLauncherE2eGui, FromAConsoleAFailureShowsItsMessageThereOnceAndNoBox) {
    const ConsoleVariant& variant = consoleVariants[0];
    const e2e::LauncherImage image = consoleImage(variant);
    const struct {
        const char* name;
        std::vector<std::pair<std::wstring, std::wstring>> variables;
        bool withConfiguration;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"no configuration before the restart",
         {},
         false,
         {L"Hello cannot start: its configuration file \"" + image.configFile().wstring() +
              L"\" is missing. Reinstall Hello to restore it.",
          L"",
          L"Error opening \"" + image.configFile().wstring() +
              L"\" file: No such file or directory"}},
        {"failed JVM start in the child",
         {{L"STANDIN_EXIT_CODE", L"7"}},
         true,
         {L"The Java runtime refused to start Hello. Reinstalling Hello may help; if not, tell "
          L"its makers.",
          L"", L"Failed to launch JVM"}},
        {"runtime that refuses to start in the child",
         {{L"STANDIN_STDERR_TEXT", classNotFound},
          {L"STANDIN_EXIT_CODE", L"1"},
          {L"STANDIN_EXIT_PROCESS", L"1"}},
         true,
         {L"Error: Could not find or load main class x.Y",
          L"Caused by: java.lang.ClassNotFoundException: x.Y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Environment base = environment;
        for (const auto& variable : c.variables) {
            environment.set(variable.first, variable.second);
        }
        if (c.withConfiguration) {
            image.writeConfig(mainClassConfig);
        } else {
            DeleteFileW(image.configFile().wstring().c_str());
        }
        console.clear();
        std::vector<SeenBox> boxes;
        const std::unique_ptr<StartedProcess> launcher =
            runClosingBoxes(image, StandardError::Console, boxes);
        EXPECT_EQ(launcher->exitCode(), 1u);
        EXPECT_TRUE(boxes.empty()) << describe(boxes);
        const std::vector<std::wstring> lines = console.lines();
        EXPECT_EQ(lines, c.lines) << describe(lines);
        environment = base;
    }
}

// A runtime for another processor: the console gets the box's words, the
// processors named and the system description's "%1" filled with the library.
TEST_F(WinConsoleLauncherE2e, ARuntimeForAnotherProcessorIsNamedOnStandardError) {
    const ConsoleVariant& variant = consoleVariants[0];
    const e2e::LauncherImage image = consoleImage(variant);
    image.writeConfig(mainClassConfig);
    const unsigned short machine = std::wstring(test::ownProcessor) == L"x64" ? 0xaa64 : 0x8664;
    const std::wstring foreignName = machine == 0x8664 ? L"x64" : L"ARM64";
    const std::wstring library = temp / L"foreign.dll";
    e2e::writeFile(library, test::peHeadFor(machine));
    image.useRuntimeLibrary(library);
    const std::unique_ptr<StartedProcess> launcher = run(image, {}, StandardError::File);
    EXPECT_EQ(launcher->exitCode(), 1u);
    const std::string text = launcher->standardError();
    const std::string headline =
        e2e::toUtf8(L"The Java runtime in \"" + image.root().wstring() + L"\\runtime\" is for " +
                    foreignName + L" processors; this copy of Hello is for " + test::ownProcessor +
                    L" processors. Install the " + test::ownProcessor +
                    L" version of Hello, or put a Java runtime for " + test::ownProcessor +
                    L" into that folder.");
    EXPECT_EQ(text.rfind(headline + "\r\n\r\nLoadLibraryW(" +
                             e2e::toUtf8(image.runtimeLibrary().wstring()) +
                             ") failed. System error [193](",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.find("%1"), std::string::npos) << text;
    EXPECT_NE(text.find(e2e::toUtf8(image.runtimeLibrary().wstring()) + "))\r\n"),
              std::string::npos)
        << text;
}

// Without any standard error (as from a program that gives it none) a failure has
// nowhere to go but the exit code: still no box, in the launcher or for its child.
TEST_F(WinConsoleLauncherE2eGui, WithoutStandardErrorAFailureShowsNoBox) {
    const ConsoleVariant& variant = consoleVariants[0];
    const e2e::LauncherImage image = consoleImage(variant);
    for (const bool withConfiguration : {false, true}) {
        SCOPED_TRACE(withConfiguration ? "failed JVM start in the child" : "no configuration");
        if (withConfiguration) {
            image.writeConfig(mainClassConfig);
            environment.set(L"STANDIN_EXIT_CODE", L"7");
        } else {
            DeleteFileW(image.configFile().wstring().c_str());
        }
        std::vector<SeenBox> boxes;
        const std::unique_ptr<StartedProcess> launcher =
            runClosingBoxes(image, StandardError::None, boxes);
        EXPECT_EQ(launcher->exitCode(), 1u);
        EXPECT_TRUE(boxes.empty()) << describe(boxes);
        EXPECT_EQ(report().empty(), !withConfiguration);
    }
}

// The debug log of the launcher and of its restarted child goes to the console the
// launcher was started from, not to a console window of its own.
TEST_F(WinConsoleLauncherE2eGui, FromAConsoleTheDebugLogGoesToThatConsole) {
    const ConsoleVariant& variant = consoleVariants[0];
    const e2e::LauncherImage image = consoleImage(variant);
    environment.set(L"TARVIK_DEBUG", L"true");
    std::vector<SeenBox> boxes;
    const std::unique_ptr<StartedProcess> launcher =
        runClosingBoxes(image, StandardError::Console, boxes);
    EXPECT_EQ(launcher->exitCode(), 0u);
    EXPECT_TRUE(boxes.empty()) << describe(boxes);
    expectRestartedChildGot(variant, image, *launcher, {});
    const std::vector<std::wstring> lines = console.lines();
    EXPECT_EQ(countLinesWith(lines, L"Entering app::launch"), 2u) << describe(lines);
    EXPECT_EQ(countLinesWith(lines, L"Launcher config file path: \"" +
                                        image.configFile().wstring() + L"\""),
              2u)
        << describe(lines);
}

} // namespace
