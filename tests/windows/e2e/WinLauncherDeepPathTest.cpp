// WinLauncherDeepPathTest.cpp - a GUI launcher whose path is longer than
// MAX_PATH, under Wine: started by its short path, it knows itself by its long
// one, directly and through the restart (only Win32 specific code).
#include <exception>
#include <memory>

#include <gtest/gtest.h>

#include "WinLauncherE2eFixture.h"

namespace e2e {
namespace {

// An image whose launcher path is longer than MAX_PATH. Windows starts no program
// by such a path; the way to start it is its short (8.3) form. Started so, the
// launcher still knows itself by its long path, which the Java side handles.
// The arm64 build of Wine 8 hands the new process a garbled image name when the
// long form of the path is beyond MAX_PATH, and starts no program from such a
// place; a bare trial start there now and then succeeded where the case's own
// start then failed (it varied with the length of the temporary directory's
// name), so each case first tries its own start, with its environment, directory
// and handles, suspended, and skips where the system does not start it.
class WinLauncherE2eDeep : public WinLauncherE2eBase {
protected:
    WinLauncherE2eDeep() : deepImage(ImagePlace(L"Hello", deepRoot())) {
        deepImage.writeConfig(classPathConfig);
        wchar_t shortPath[MAX_PATH] = {};
        const DWORD length = GetShortPathNameW(
            e2e::extendedPath(deepImage.launcher().wstring()).c_str(), shortPath, MAX_PATH);
        const std::wstring prefix = e2e::extendedPath(L"");
        if (length > 0 && length < MAX_PATH && std::wstring(shortPath).rfind(prefix, 0) == 0) {
            shortLauncherPath = shortPath + prefix.size();
        }
    }

    // Beyond MAX_PATH only the "\\?\" form of a path reaches the files.
    ~WinLauncherE2eDeep() override { removeTree(temp.path() + deepStep); }

    void SetUp() override {
        ASSERT_GT(deepImage.launcher().wstring().size(), static_cast<size_t>(MAX_PATH));
        ASSERT_FALSE(shortLauncherPath.empty()) << "no short name for the launcher";
    }

    // The launcher started by its short path; none when the system refuses to
    // start it as the case would, suspended, and ended again. Any other failure
    // of the trial (its files, say) fails the case.
    std::unique_ptr<StartedProcess> startByTheShortPath() {
        try {
            const StartedProcess probe(shortLauncherPath, std::vector<std::wstring>{}, environment,
                                       workDir, outputDir, standardError, CREATE_SUSPENDED);
            probe.endTree();
        } catch (const e2e::ProgramNotStarted&) {
            return nullptr;
        }
        return startProgram(shortLauncherPath, {});
    }

    static constexpr const wchar_t* deepStep = L"\\a-directory-that-makes-the-path-longer";

    std::wstring deepRoot() const {
        std::wstring root = temp.path();
        while (root.size() <= MAX_PATH) {
            root += deepStep;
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
    environment.set(L"PATH", pathWithoutAppDir + L";" + deepImage.appDir().wstring());
    const std::unique_ptr<StartedProcess> launcher = startByTheShortPath();
    if (!launcher) {
        GTEST_SKIP() << "this system starts no program whose full path is longer than MAX_PATH";
    }
    ASSERT_TRUE(launcher->waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
    EXPECT_EQ(launcher->exitCode(), 0u) << launcher->standardError();
    const StandinReport result = report();
    ASSERT_FALSE(result.empty()) << "the Java side never ran";
    EXPECT_EQ(result.processId(), launcher->id()) << "restarted";
    EXPECT_EQ(result.arguments(),
              ansi(classPathArguments(deepImage.launcher().wstring(), {L"configured"})));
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
    const std::unique_ptr<StartedProcess> launcher = startByTheShortPath();
    if (!launcher) {
        GTEST_SKIP() << "this system starts no program whose full path is longer than MAX_PATH";
    }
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
                  e2e::toUtf8(pathWithoutAppDir + L";" + deepImage.appDir().wstring()));
        EXPECT_EQ(result.arguments(),
                  ansi(classPathArguments(deepImage.launcher().wstring(), {L"configured"})));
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
                          std::to_wstring(deepImage.launcher().wstring().size()) +
                          L" characters; Windows starts programs from paths of at most 259). "
                          L"Move Hello into a folder with a shorter path, or install it there.",
                      e2e::fromUtf8(message.substr(0, message.size() - 2))));
}

} // namespace
} // namespace e2e
