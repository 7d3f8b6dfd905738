// WinLauncherE2eFixture.h - what the Windows end-to-end cases of the GUI launcher
// share: an image with the stand-in Java runtime in a temporary directory, the
// environment and standard error of its start, and the expected argument
// vectors and box texts (only Win32 specific code). Cases of the suites ending in
// "Gui" watch message boxes and run with a display; the others need none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "WinLauncherImage.h"
#include "WinLauncherProcess.h"

namespace e2e {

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
inline std::string classPathConfigWith(const std::string& line) {
    std::string config = classPathConfig;
    config.insert(config.find('\n') + 1, line + "\n");
    return config;
}

inline std::vector<std::string> ansi(const std::vector<std::wstring>& texts) {
    std::vector<std::string> result;
    for (const std::wstring& text : texts) {
        result.push_back(e2e::toAnsi(text));
    }
    return result;
}

// The argument vector of the class-path configuration for the launcher at this
// path, with these application arguments.
inline std::vector<std::wstring> classPathArguments(const std::wstring& launcher,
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

inline std::wstring runtimeMissing(const std::wstring& runtimeDir) {
    return L"Hello cannot start: its Java runtime is missing from \"" + runtimeDir +
           L"\". Reinstall Hello to restore it.";
}

inline std::wstring configurationUnusable(const std::wstring& path, bool missing) {
    return L"Hello cannot start: its configuration file \"" + path +
           (missing ? L"\" is missing." : L"\" cannot be read.") +
           L" Reinstall Hello to restore it.";
}

// A box's text: its plain first line, an empty line, the launcher's message and,
// when there are any, the Java runtime's lines after another empty line.
inline std::wstring boxText(const std::wstring& headline, const std::wstring& message,
                            const std::wstring& jvmLines = L"") {
    return headline + L"\n\n" + message + (jvmLines.empty() ? L"" : L"\n\n" + jvmLines);
}

inline std::string describe(const std::vector<SeenBox>& boxes) {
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
        return startProgram(image.launcher().wstring(), arguments);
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
        return classPathArguments(image.launcher().wstring(), arguments);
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

    std::wstring pathWithAppDir() const {
        return pathWithoutAppDir + L";" + image.appDir().wstring();
    }

    test::TempDir temp;
    // A blank and a non-ASCII letter in the image path: the launcher quotes its
    // own path for the restart and hands it to the Java side.
    LauncherImage image{ImagePlace(L"Hello", temp / L"Hello App \u00e9")};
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

} // namespace e2e
