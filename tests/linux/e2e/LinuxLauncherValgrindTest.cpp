// The Linux launcher under valgrind's memcheck: its failure paths and a full start
// of a Java program, through the restart, with no memory error and no definite
// leak.
//
// How it runs:
// - --trace-children=yes follows the restart (execv), so both the process the
//   user started and the restarted one are checked.
// - --error-exitcode is 97, not 1: the failure paths end with 1 themselves, and
//   the test must tell a launcher failure from a memcheck finding. With -q
//   memcheck prints nothing unless it finds something, so standard error must be
//   exactly the launcher's own message.
// - --keep-debuginfo=yes: the launcher unloads the Java launcher library before
//   the process ends, and leak stacks through it are only attributable (and so
//   suppressible by object) with its symbols kept.
// - GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2: glibc's AVX2 wmemcmp, which
//   std::wstring comparisons use, reads whole 32-byte vectors past the end of
//   short blocks (harmless, it never crosses a page), and this valgrind does not
//   replace that function. The SSE2 variant picked instead does not, so the
//   launcher's own string comparisons stay checked with nothing suppressed.
// - tests/linux/valgrind/glibc.supp, used by every run, holds the one report of
//   the C library's own code that remains: the dynamic loader's private strncmp
//   reading whole words past a short block (see there).
// - The full start also uses tests/linux/valgrind/jvm.supp, which suppresses only
//   reports whose stack passes through the JVM (libjvm.so: uninitialised values
//   and reads in its interpreter and class loading) or its leaks and those of the
//   Java launcher library (libjli.so: argument copies, thread structures); the
//   JVM is not ours and does not free everything before the process ends. The
//   Java program runs interpreted with the serial collector to keep the run short.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinuxLauncherImage.h"

// The cases live in e2e, beside the helpers of LinuxLauncherImage.h.
namespace e2e {
namespace {

constexpr int memcheckFinding = 97;

RunResult startUnderMemcheck(const LauncherImage& image, bool withJvmSuppressions,
                             const std::vector<std::string>& args = {}) {
    Invocation run;
    run.program = LAUNCHER_VALGRIND;
    run.args = {"-q",
                "--tool=memcheck",
                "--error-exitcode=" + std::to_string(memcheckFinding),
                "--leak-check=full",
                "--errors-for-leak-kinds=definite",
                "--show-leak-kinds=definite",
                "--keep-debuginfo=yes",
                "--num-callers=40",
                "--trace-children=yes",
                "--suppressions=" LAUNCHER_VALGRIND_SUPPRESSIONS_DIR "/glibc.supp"};
    if (withJvmSuppressions) {
        run.args.push_back("--suppressions=" LAUNCHER_VALGRIND_SUPPRESSIONS_DIR "/jvm.supp");
    }
    run.args.push_back(image.launcher().string());
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.environment["GLIBC_TUNABLES"] = "glibc.cpu.hwcaps=-AVX2";
    run.timeout = std::chrono::seconds(400);
    return startAs(image, run);
}

bool isLastAndOnlyEntry(const std::string& list, const std::string& entry) {
    std::vector<std::string> entries;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ':');) {
        entries.push_back(item);
    }
    return !entries.empty() && entries.back() == entry &&
           std::count(entries.begin(), entries.end(), entry) == 1;
}

void expectCleanFailure(const RunResult& result, const std::string& message) {
    EXPECT_NE(result.exitCode, memcheckFinding) << describe(result);
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_EQ(result.err, message + "\n");
}

TEST(LinuxLauncherValgrind, MissingConfiguration) {
    const LauncherImage image;
    expectCleanFailure(startUnderMemcheck(image, false), "Error opening \"" +
                                                             image.configFile().string() +
                                                             "\" file: No such file or directory");
}

TEST(LinuxLauncherValgrind, MissingRuntime) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    fs::remove(image.runtime());
    expectCleanFailure(startUnderMemcheck(image, false),
                       "Failed to find JVM in \"" + image.runtime().string() + "\" directory.");
}

TEST(LinuxLauncherValgrind, MalformedConfiguration) {
    const LauncherImage image;
    image.writeConfig("[Application]\napp.mainjar=$APPDIR/app.jar\n[JavaOptions\n");
    expectCleanFailure(startUnderMemcheck(image, false), "Error parsing [" +
                                                             image.configFile().string() +
                                                             "] file at 3: Missing ']' character");
}

TEST(LinuxLauncherValgrind, FullStartOfAJavaProgramThroughTheRestart) {
    const LauncherImage image;
    image.writeConfig(std::string(mainJarConfig) +
                      "[JavaOptions]\n"
                      "java-options=-Xint\n"
                      "java-options=-XX:+UseSerialGC\n"
                      "java-options=-Dtarvik.test.option=under memcheck\n");
    const RunResult result = startUnderMemcheck(image, true, {"process"});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(javaValue(result.out, "option"), "under memcheck");
    EXPECT_EQ(javaValues(result.out, "arg"), (std::vector<std::string>{"process"}));
    // Debian's valgrind wrapper puts its debug library directory into the
    // variable first; the restart appended the application directory.
    const std::string libraryPath = javaValue(result.out, "exec.ld.library.path");
    EXPECT_TRUE(isLastAndOnlyEntry(libraryPath, image.appDir().string())) << libraryPath;
    EXPECT_EQ(javaValue(result.out, "app.path"), image.launcher().string());
}

} // namespace
} // namespace e2e
