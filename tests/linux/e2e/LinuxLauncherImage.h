// LinuxLauncherImage.h - what the Linux end-to-end tests add to the launcher
// image (LauncherImage.h): running a program in it as a child process the way a
// user would, with its own arguments, environment, current directory and root
// directory, its output captured, and killed when it does not end in time; and
// reading what the test Java program printed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LauncherImage.h"

namespace e2e {

namespace fs = std::filesystem;

using Environment = EnvironmentChanges;

struct Invocation {
    // Path given to execve; a relative one is taken from `directory`.
    std::string program;
    // Arguments after argv[0]; argv[0] is `argv0`, or `program` when empty.
    std::vector<std::string> args;
    std::string argv0;
    Environment environment;
    // Current directory of the child; empty for the test's own.
    fs::path directory;
    // Or an open descriptor of it, for a directory too deep to be named by a path.
    int directoryDescriptor = -1;
    // When set, the child runs with this directory as the root of its file system
    // (root only), in a mount namespace of its own into which /usr, /etc, /proc
    // and `bound` are bound read-only; `directory` is then taken inside it.
    fs::path rootDirectory;
    std::vector<fs::path> bound;
    // Run the child under an account without privileges (root only).
    bool unprivileged = false;
    std::chrono::seconds timeout{120};
};

struct RunResult {
    pid_t pid = -1;
    // The exit code, or -1 when the child did not exit normally.
    int exitCode = -1;
    // The signal that ended the child, or 0.
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Prints what a failed run looked like, for assertion messages.
std::string describe(const RunResult& result);

// Checks a failed launch: exit code 1, the plain message alone (no source
// position) on standard error, and nothing on standard output.
void expectFailure(const RunResult& result, const std::string& message);

// The child starts from the test's environment without the variables that steer
// the launcher, the Java runtime or the sanitizers, with LC_ALL=C.UTF-8 and with
// ASAN_OPTIONS that let a JVM run in an instrumented launcher (the JVM handles
// SIGSEGV itself and does not free everything before the process ends); then
// `run.environment` applies. Standard output and error go to files in
// `outputDirectory`, standard input is /dev/null.
RunResult runChild(const Invocation& run, const fs::path& outputDirectory);

// Runs the image's launcher with the arguments and extra environment, its home
// directory as HOME.
RunResult start(const LauncherImage& image, const std::vector<std::string>& args = {},
                const Environment& environment = {});
RunResult startAs(const LauncherImage& image, Invocation run);
// Replaces <root>/runtime by a link to `target`.
void linkRuntime(const LauncherImage& image, const fs::path& target);

// The configuration of the main JAR application of the image.
extern const char* const mainJarConfig;

// The lines "key=value" that the test Java program printed, in order.
std::vector<std::pair<std::string, std::string>> javaLines(const std::string& out);
// The values of every line with the key.
std::vector<std::string> javaValues(const std::string& out, const std::string& key);
// The value of the only line with the key; "(missing)" or "(repeated)" otherwise.
std::string javaValue(const std::string& out, const std::string& key);
// A UTF-8 text as the test Java program prints it: every UTF-16 unit outside
// printable ASCII, and the backslash, as "\u" and four hex digits.
std::string javaEscaped(const std::string& utf8);
// The UTF-8 text of what the test Java program printed escaped.
std::string javaUnescaped(const std::string& escaped);

// The launcher's message for a failed dynamic loader call: "CALL failed. System
// error [N](system error N (LOADER TEXT))". N is whatever errno held after the
// call, so it is taken from `err`; "?" when `err` does not start that way.
std::string loaderFailure(const std::string& err, const std::string& call,
                          const std::string& loaderText);

// The path of this test program, as the system reports it for a process.
std::string ownExecutable();

} // namespace e2e
