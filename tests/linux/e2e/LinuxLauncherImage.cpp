// LinuxLauncherImage.cpp - launcher images of the Linux build, with the real Java
// runtime, and running child processes for the end-to-end tests.
#include "LinuxLauncherImage.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tstrings.h"

// Lays out a launcher image in a temporary directory, runs programs from it as forked children and
// turns their output into values that tests can compare. LauncherImage::run builds an Invocation,
// startAs adds HOME, and runChild prepares arguments, environment and mounts before it forks,
// because the child may no longer allocate. execChild then sets up the child and replaces it,
// while the parent polls with a deadline and reads the two output files. The java* helpers at the
// end parse and unescape the printed lines. Image paths exist in two views, as the child sees them
// (seenRoot) and as the test sees them (hostRoot); hostPath converts the first into the second.
extern char** environ;

namespace e2e {

namespace {

// Variables of the test's own environment that would change what the launcher or
// the JVM does, or what they print.
const char* const removedVariables[] = {
    "LD_LIBRARY_PATH", "TARVIK_DEBUG", "XDG_CONFIG_HOME",   "HOME",
    "ASAN_OPTIONS",    "LC_ALL",       "JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS",
    "_JAVA_OPTIONS",   "CLASSPATH",    "TARVIK_TEST_PAIR",  "TARVIK_TEST_REPORT_PROCESS",
};

const char* const childAsanOptions = "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";

// A file that cannot be opened gives an empty string, so a child that never created its output
// files looks like one that printed nothing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The order of the steps matters: inherited variables, then the removals, then the fixed values,
// and the changes of the test last, so that a test can override even LC_ALL. A change without a
// value removes the variable.
std::map<std::string, std::string> childEnvironment(const Environment& changes) {
    std::map<std::string, std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t separator = text.find('=');
        if (separator != std::string::npos) {
            result[text.substr(0, separator)] = text.substr(separator + 1);
        }
    }
    for (const char* name : removedVariables) {
        result.erase(name);
    }
    result["LC_ALL"] = "C.UTF-8";
    result["ASAN_OPTIONS"] = childAsanOptions;
    for (const auto& [name, value] : changes) {
        if (value) {
            result[name] = *value;
        } else {
            result.erase(name);
        }
    }
    return result;
}

// Null-terminated pointer arrays over strings that outlive them.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    // The pointers stay valid only while neither the vector nor its strings are modified. For an
    // empty string, &text[0] points to its terminator, so it becomes an empty argument and not the
    // end of the list.
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(&text[0]);
    }
    result.push_back(nullptr);
    return result;
}

// Numeric ids, looked up before the fork, because getpwnam is not async-signal-safe.
struct Account {
    uid_t user;
    gid_t group;
};

Account unprivilegedAccount() {
    const passwd* nobody = getpwnam("nobody");
    return nobody ? Account{nobody->pw_uid, nobody->pw_gid} : Account{65534, 65534};
}

// Only async-signal-safe calls between fork and execve: the test runner may have
// threads.
[[noreturn]] void failInChild(const char* what) {
    // The message goes to whatever descriptor 2 is at that moment: the runner's own standard error
    // until execChild has redirected it, the child's error file afterwards.
    const char prefix[] = "child set-up failed: ";
    ssize_t ignored = write(2, prefix, sizeof(prefix) - 1);
    ignored = write(2, what, std::strlen(what));
    ignored = write(2, "\n", 1);
    (void)ignored;
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the test runner,
    // which exit would run a second time. The code 125 keeps a failed set-up apart from the 1 that
    // expectFailure looks for.
    _exit(125);
}

// A root directory for the child and the directories bound into it (source and
// mount point), as texts that the child only reads.
struct RootSetUp {
    std::string root;
    std::vector<std::pair<std::string, std::string>> binds;
};

// Runs in the parent, since it allocates and creates directories. An empty root in the result
// tells execChild to leave the file system as it is.
RootSetUp rootSetUp(const Invocation& run) {
    RootSetUp setUp;
    if (run.rootDirectory.empty()) {
        return setUp;
    }
    setUp.root = run.rootDirectory.string();
    std::vector<fs::path> sources{"/usr", "/etc", "/proc"};
    sources.insert(sources.end(), run.bound.begin(), run.bound.end());
    for (const fs::path& source : sources) {
        // relative_path drops the leading slash: "/usr" becomes <root>/usr. Appending the absolute
        // path itself would replace the root and name the host's /usr as mount point.
        const fs::path target = run.rootDirectory / source.relative_path();
        fs::create_directories(target);
        setUp.binds.emplace_back(source.string(), target.string());
    }
    // Debian keeps /bin, /lib and /lib64 in /usr; the program interpreter is
    // named by its /lib64 path.
    for (const char* link : {"bin", "lib", "lib64"}) {
        // The error is ignored because the link may exist already from an earlier run in the same
        // root. The target "usr/lib64" is relative, so it resolves inside the root both before and
        // after the chroot.
        std::error_code ignored;
        fs::create_symlink(fs::path("usr") / link, run.rootDirectory / link, ignored);
    }
    return setUp;
}

// Mounts made here live in the child's own namespace, made private first, so
// that none is seen outside, and they go with the child.
void enterRoot(const RootSetUp& setUp) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        failInChild("mount namespace");
    }
    for (const auto& [source, target] : setUp.binds) {
        // The call that creates a bind mount does not apply MS_RDONLY, so making it read-only
        // takes the second call with MS_REMOUNT. MS_REC brings along what is mounted below the
        // source.
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            failInChild("bind mount");
        }
        // /proc keeps the flags it has; the others become read-only.
        if (source != "/proc" && mount(nullptr, target.c_str(), nullptr,
                                       MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            failInChild("read-only bind mount");
        }
    }
    // chroot leaves the current directory where it was, outside the new root; without the chdir
    // relative paths would still resolve there.
    if (chroot(setUp.root.c_str()) != 0 || chdir("/") != 0) {
        failInChild("chroot");
    }
}

// The order is fixed. Output files are opened first, while their host paths still resolve and so
// that later failures are recorded in them; the root changes before the current directory, which
// is named inside it; privileges go last, because mounting and chroot need them.
[[noreturn]] void execChild(const char* program, char** argv, char** envp, const char* directory,
                            int directoryDescriptor, const RootSetUp& root, const char* outPath,
                            const char* errPath, const Account* account) {
    // Makes the child the leader of its own process group, so that waitWithTimeout can kill its
    // descendants too without hitting the test runner.
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        failInChild("redirection");
    }
    if (!root.root.empty()) {
        enterRoot(root);
    }
    if (directory && chdir(directory) != 0) {
        failInChild("chdir");
    }
    // Comes after the chdir, so the descriptor wins when both are given.
    if (directoryDescriptor >= 0 && fchdir(directoryDescriptor) != 0) {
        failInChild("fchdir");
    }
    // The groups must change before the user: once setuid has given up root, setgroups and setgid
    // are refused.
    if (account &&
        (setgroups(0, nullptr) != 0 || setgid(account->group) != 0 || setuid(account->user) != 0)) {
        failInChild("dropping privileges");
    }
    // Returns only when it fails, so reaching the next line is always an error.
    execve(program, argv, envp);
    failInChild("execve");
}

// Waits for the child until the deadline; then ends it and its process group.
int waitWithTimeout(pid_t pid, std::chrono::seconds timeout, bool& timedOut) {
    // The steady clock keeps the deadline independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child still runs; the loop then checks the deadline and
        // sleeps 10 ms before it asks again.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            // The negative id addresses the whole process group. The second kill covers a child
            // that has not reached setpgid yet and so has no group of that id. The blocking
            // waitpid afterwards collects the child, so that no zombie remains.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

// The sizes are those of the full output, while the text is cut to 4000 and 8000 bytes, so a cut
// can be recognised.
std::string describe(const RunResult& result) {
    std::ostringstream text;
    text << "exit code " << result.exitCode << ", signal " << result.signal
         << (result.timedOut ? ", timed out" : "") << "\n--- stdout (" << result.out.size()
         << " bytes) ---\n"
         << result.out.substr(0, 4000) << "\n--- stderr (" << result.err.size() << " bytes) ---\n"
         << result.err.substr(0, 8000);
    return text.str();
}

void expectFailure(const RunResult& result, const std::string& message) {
    // EXPECT rather than ASSERT checks, so one failing run reports all the mismatches together.
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_EQ(result.err, message + "\n");
    EXPECT_EQ(result.out, "");
}

RunResult runChild(const Invocation& run, const fs::path& outputDirectory) {
    // Gives each run in this process its own pair of files, such as run-1.out and run-1.err, also
    // when runs overlap in several threads.
    static std::atomic<int> counter{0};
    const std::string stem = (outputDirectory / ("run-" + std::to_string(++counter))).string();
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";

    std::vector<std::string> argv{run.argv0.empty() ? run.program : run.argv0};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<std::string> envp;
    for (const auto& [name, value] : childEnvironment(run.environment)) {
        envp.push_back(name + "=" + value);
    }
    // From here until the fork argv and envp must not change, or the pointers would dangle.
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envpPointers = pointers(envp);
    const std::string directory = run.directory.string();
    const Account account = unprivilegedAccount();
    const RootSetUp root = rootSetUp(run);

    RunResult result;
    result.pid = fork();
    // This branch does not come back: execChild either becomes the program or exits with 125.
    if (result.pid == 0) {
        execChild(run.program.c_str(), argvPointers.data(), envpPointers.data(),
                  directory.empty() ? nullptr : directory.c_str(), run.directoryDescriptor, root,
                  outPath.c_str(), errPath.c_str(), run.unprivileged ? &account : nullptr);
    }
    if (result.pid < 0) {
        result.err = std::string("fork failed: ") + std::strerror(errno);
        return result;
    }
    const int status = waitWithTimeout(result.pid, run.timeout, result.timedOut);
    // A run that is killed at the deadline normally ends up in the second case: exitCode stays -1
    // and signal is SIGKILL.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

const char* const searchVariable = "LD_LIBRARY_PATH";
const char* const standardErrorNewline = "\n";
const bool existenceChecksSeeSpecialFiles = true;
const bool failuresShowABox = false;
const bool restartKeepsTheProcess = true;

// Creates missing parent directories and replaces an existing file. Binary mode writes the bytes
// unchanged.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

LauncherImage::LauncherImage(const ImagePlace& place)
    : base(std::make_shared<test::TempDir>()), name(place.name) {
    // A relative directory lands in the temporary directory, an absolute one is used as it is.
    // Both views start out equal, so the paths below can be used on the host without hostPath.
    seenRoot = hostRoot =
        place.directory.is_absolute() ? place.directory : base->fsPath() / place.directory;
    fs::create_directories(appDir());
    fs::create_directories(home());
    fs::create_directories(scratch());
    // startAs expects this directory beside home() and hands it to runChild for the output files.
    fs::create_directories(base->fsPath() / "output");
    // copy_file fails when the target exists, so two images cannot be built with the same absolute
    // directory and name.
    fs::copy_file(place.launcherProgram.empty() ? fs::path(LAUNCHER_E2E_LAUNCHER)
                                                : place.launcherProgram,
                  launcher());
    fs::copy_file(LAUNCHER_TEST_JAVA_JAR, appDir() / "app.jar");
    fs::copy(LAUNCHER_TEST_JAVA_CLASSES, appDir() / "classes", fs::copy_options::recursive);
    fs::copy(LAUNCHER_TEST_JAVA_MODULES, appDir() / "mods", fs::copy_options::recursive);
    if (place.withRuntime) {
        // Only a link to the shared test runtime: whoever wants to change a file below runtime()
        // must replace the link first, as useRuntimeLibrary does.
        fs::create_directory_symlink(LAUNCHER_TEST_RUNTIME, runtime());
    }
}

LauncherImage::~LauncherImage() = default;

// The image lies in the temporary directory, which becomes the root directory of
// the launcher's process.
LauncherImage LauncherImage::atFileSystemRoot(const fs::path& name) {
    LauncherImage image{ImagePlace(name)};
    // Changed only after the constructor has created the files through their host paths. From now
    // on paths go through hostPath before the test touches them.
    image.seenRoot = "/";
    return image;
}

std::string LauncherImage::whyNotAtFileSystemRoot() {
    // An empty string means that such an image can be run; otherwise the text gives the reason.
    // The child needs root for its mounts and chroot.
    return geteuid() == 0 ? std::string() : "a root directory of its own needs root";
}

LauncherImage LauncherImage::withSpecialFile(ImageFile which, SpecialFile kind) {
    // For the runtime library the image is built without the runtime link. Otherwise the
    // directories and the special file below would be created through the link, in the shared
    // runtime.
    LauncherImage image({"Hello", "image", {}, which != ImageFile::RuntimeLibrary});
    switch (which) {
    case ImageFile::Configuration:
        image.special = image.configFile();
        break;
    case ImageFile::PackageFile:
        image.special = image.appDir() / ".package";
        break;
    case ImageFile::UserConfiguration:
        image.special = image.scratch() / "user" / "hello.pkg" / image.configFile().filename();
        break;
    case ImageFile::RuntimeLibrary:
        image.special = image.runtimeLibrary();
        break;
    }
    fs::create_directories(image.special.parent_path());
    // Neither kind can be read like a regular file: opening a FIFO for reading blocks until a
    // writer appears, and /dev/zero has no end.
    if (kind == SpecialFile::Fifo) {
        if (mkfifo(image.special.c_str(), 0600) != 0) {
            throw std::runtime_error("mkfifo " + image.special.string() + ": " +
                                     std::strerror(errno));
        }
    } else {
        fs::create_symlink("/dev/zero", image.special);
    }
    return image;
}

fs::path LauncherImage::launcher() const {
    return root() / name;
}

fs::path LauncherImage::runtimeLibrary() const {
    return runtime() / "lib" / "libjli.so";
}

fs::path LauncherImage::configFile() const {
    // The suffix is appended and not put in place of an extension: "a.b" gives "a.b.cfg".
    return appDir() / (name.string() + ".cfg");
}

fs::path LauncherImage::workDirectory() const {
    // The result is a path as the child sees it. With a root of its own that is "/work", which
    // hostPath turns into <hostRoot>/work.
    return seenRoot == hostRoot ? scratch() : seenRoot / "work";
}

fs::path LauncherImage::hostPath(const fs::path& path) const {
    // relative_path is needed because appending an absolute path would discard hostRoot.
    return seenRoot == hostRoot ? path : hostRoot / path.relative_path();
}

void LauncherImage::useRuntimeLibrary(const fs::path& library) const {
    // The link has to go first; otherwise the copy would follow it and overwrite the library of
    // the shared runtime.
    if (fs::is_symlink(hostPath(runtime()))) {
        fs::remove(hostPath(runtime()));
    }
    fs::create_directories(hostPath(runtimeLibrary().parent_path()));
    fs::copy_file(library, hostPath(runtimeLibrary()), fs::copy_options::overwrite_existing);
}

const char* const LauncherImage::classPathInTheImage = "$APPDIR/classes";

std::string LauncherImage::classPathOutside() {
    return LAUNCHER_TEST_JAVA_CLASSES;
}

std::string LauncherImage::classPath() const {
    return (appDir() / "classes").string();
}

namespace {

// The shell's exec keeps its process id for the launcher, which is the
// restarter of a restarted launcher on Linux: "$$" names it.
std::string markText(const RestartMark& mark, const LauncherImage& image) {
    const std::string path =
        mark.ownPath ? image.launcher().string() : (image.scratch() / "Other").string();
    // The texts are parts of a shell script that run() places in double quotes, so "$$" and
    // "$((...))" are expanded there, when the process id is known.
    switch (mark.processId) {
    case RestartMark::ProcessId::None:
        return path;
    case RestartMark::ProcessId::Zero:
        return "0:" + path;
    case RestartMark::ProcessId::Restarter:
        return "$$:" + path;
    case RestartMark::ProcessId::AnotherProcess:
        return "$(($$ + 1)):" + path;
    case RestartMark::ProcessId::RestarterBeyondRange:
        // Yields 2^64 plus the process id, so a parser that wraps at 64 bits would take it for the
        // right id. The sum is split because it exceeds shell arithmetic: for process 1234 the
        // shell computes 709551616 + 1234 = 709552850, and the text becomes 18446744073709552850.
        return "18446744073$((709551616 + $$)):" + path;
    }
    return path;
}

std::optional<std::string> printedValue(const std::string& out, const std::string& key) {
    const std::string value = javaValue(out, key);
    // Compared before unescaping. It keeps an unset variable (no value) apart from one that is set
    // but empty.
    if (value == "(null)") {
        return std::nullopt;
    }
    return javaUnescaped(value);
}

// Each restart appends the application directory to the library search path
// that the next process image starts with: the starts are counted from what the
// last one started with. 0 when that is not the given path with the directory
// appended.
int launcherStartsOf(const std::optional<std::string>& given,
                     const std::optional<std::string>& started, const std::string& appDir) {
    // An unchanged path means no restart, hence one start. With "/a" given and "/i/app" as
    // application directory, "/a:/i/app" gives 2 and "/a:/i/app:/i/app" gives 3.
    if (started == given) {
        return 1;
    }
    if (!started) {
        return 0;
    }
    std::string rest = *started;
    // An unset or empty path contributes neither text nor a separator, so the list then begins
    // with the application directory itself.
    if (given && !given->empty()) {
        if (rest.rfind(*given + ":", 0) != 0) {
            return 0;
        }
        rest.erase(0, given->size() + 1);
    }
    int appended = 0;
    for (;;) {
        if (rest.rfind(appDir, 0) != 0) {
            return 0;
        }
        rest.erase(0, appDir.size());
        ++appended;
        if (rest.empty()) {
            // One start more than there are appended directories, capped at 3, so 3 stands for
            // three or more.
            return std::min(appended + 1, 3);
        }
        // Only a whole entry counts: "/i/app2" begins with "/i/app" but is followed by "2" and
        // gives 0.
        if (rest[0] != ':') {
            return 0;
        }
        rest.erase(0, 1);
    }
}

} // namespace

// The test Java program prints what it got, and the process lines as well.
LaunchResult LauncherImage::run(const RunOptions& options) const {
    Invocation invocation;
    invocation.program = launcher().string();
    invocation.args = options.args;
    invocation.environment = options.environment;
    // childEnvironment drops an inherited value of this variable, so it is set for the run here,
    // after the caller's changes, which therefore cannot switch it off.
    invocation.environment["TARVIK_TEST_REPORT_PROCESS"] = "1";
    invocation.timeout = options.timeout;
    invocation.directory =
        options.workingDirectory.empty() ? workDirectory() : options.workingDirectory;
    // The child sees this directory under its own root, but the test creates it, hence the
    // conversion.
    fs::create_directories(hostPath(invocation.directory));
    if (seenRoot != hostRoot) {
        invocation.rootDirectory = hostRoot;
        // The runtime in the image is a link to this absolute path, which would lead nowhere in
        // the new root if it were not bound there.
        invocation.bound = {LAUNCHER_TEST_RUNTIME};
    }
    if (options.restartMark) {
        // With sh -c, the first argument after the script becomes $0 and the rest "$@". The script
        // thus executes the launcher with the original arguments, spaces included, and with the
        // mark in its environment.
        invocation.args = {"-c",
                           "TARVIK_LAUNCHER_RESTARTED=\"" + markText(*options.restartMark, *this) +
                               "\" exec \"$0\" \"$@\"",
                           invocation.program};
        invocation.args.insert(invocation.args.end(), options.args.begin(), options.args.end());
        invocation.program = "/bin/sh";
    }
    const RunResult child = startAs(*this, invocation);
    LaunchResult result;
    result.exitCode = child.timedOut ? -1 : child.exitCode;
    result.out = child.out;
    result.err = child.err;
    // The class path printed exactly once is the sign that the Java program ran. Without it only
    // the exit code and the raw output are filled in.
    result.ran = javaValues(child.out, "class.path").size() == 1;
    if (!result.ran) {
        return result;
    }
    for (const std::string& arg : javaValues(child.out, "arg")) {
        result.arguments.push_back(javaUnescaped(arg));
    }
    result.appPath = javaUnescaped(javaValue(child.out, "app.path"));
    result.classPath = javaUnescaped(javaValue(child.out, "class.path"));
    result.option = javaUnescaped(javaValue(child.out, "option"));
    result.searchList = printedValue(child.out, "ld.library.path");
    result.restartMark = printedValue(child.out, "restart.mark");
    // fork returned child.pid, and exec keeps it, so the ids are equal only if the Java program
    // runs in the process that was started, not in a child of it.
    result.inTheStartedProcess = javaValue(child.out, "pid") == std::to_string(child.pid);
    // The search variable is never inherited, so when the caller's changes do not name it, the
    // launcher started without it.
    const auto given = options.environment.find(searchVariable);
    result.launcherStarts =
        launcherStartsOf(given == options.environment.end() ? std::nullopt : given->second,
                         printedValue(child.out, "exec.ld.library.path"), appDir().string());
    return result;
}

RunResult start(const LauncherImage& image, const std::vector<std::string>& args,
                const Environment& environment) {
    Invocation run;
    run.program = image.launcher().string();
    run.args = args;
    run.environment = environment;
    return startAs(image, run);
}

RunResult startAs(const LauncherImage& image, Invocation run) {
    // emplace keeps an existing entry, so a HOME given by the test wins, as does a request to
    // remove it.
    run.environment.emplace("HOME", image.home().string());
    return runChild(run, image.home().parent_path() / "output");
}

void linkRuntime(const LauncherImage& image, const fs::path& target) {
    // Removes the link itself and not the directory it points to.
    fs::remove(image.runtime());
    fs::create_directory_symlink(target, image.runtime());
}

const char* const mainJarConfig = "[Application]\n"
                                  "app.mainjar=$APPDIR/app.jar\n";

std::vector<std::pair<std::string, std::string>> javaLines(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first "=", so values may contain more of them: "option=a=b" gives "option"
        // and "a=b". Lines without one are skipped.
        const size_t separator = line.find('=');
        if (separator != std::string::npos) {
            lines.emplace_back(line.substr(0, separator), line.substr(separator + 1));
        }
    }
    return lines;
}

std::vector<std::string> javaValues(const std::string& out, const std::string& key) {
    std::vector<std::string> values;
    for (const auto& [lineKey, value] : javaLines(out)) {
        if (lineKey == key) {
            values.push_back(value);
        }
    }
    return values;
}

std::string javaValue(const std::string& out, const std::string& key) {
    const std::vector<std::string> values = javaValues(out, key);
    if (values.empty()) {
        return "(missing)";
    }
    return values.size() == 1 ? values.front() : "(repeated)";
}

std::string javaEscaped(const std::string& utf8) {
    std::u16string units;
    for (const wchar_t codePoint : tstrings::decodeUtf8(utf8)) {
        const char32_t value = static_cast<char32_t>(codePoint);
        // wchar_t holds a whole code point on Linux, while Java works in UTF-16 units, so larger
        // values become surrogate pairs. For U+1F600 the rest is 0xf600: its upper bits 0x3d give
        // d83d, its lower ten bits 0x200 give de00.
        if (value >= 0x10000) {
            units += static_cast<char16_t>(0xd800 + ((value - 0x10000) >> 10));
            units += static_cast<char16_t>(0xdc00 + ((value - 0x10000) & 0x3ff));
        } else {
            units += static_cast<char16_t>(value);
        }
    }
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (const char16_t unit : units) {
        if (unit >= 0x20 && unit < 0x7f && unit != u'\\') {
            result += static_cast<char>(unit);
        } else {
            result += "\\u";
            // Four bits at a time, highest first: 0x00e9 gives "00e9".
            for (int shift = 12; shift >= 0; shift -= 4) {
                result += digits[(unit >> shift) & 0xf];
            }
        }
    }
    return result;
}

std::string javaUnescaped(const std::string& escaped) {
    std::u16string units;
    for (size_t at = 0; at < escaped.size(); ++at) {
        // An escape takes six characters, so the last one, at + 5, must lie within the text; a
        // shorter tail is copied as it is. stoul throws when no hex digit follows the "u".
        if (escaped[at] == '\\' && at + 5 < escaped.size() && escaped[at + 1] == 'u') {
            units += static_cast<char16_t>(std::stoul(escaped.substr(at + 2, 4), nullptr, 16));
            at += 5;
        } else {
            // The step through unsigned char avoids sign extension: byte 0xe9 must become 0x00e9,
            // not 0xffe9.
            units += static_cast<char16_t>(static_cast<unsigned char>(escaped[at]));
        }
    }
    std::wstring wide;
    for (size_t at = 0; at < units.size(); ++at) {
        const char32_t unit = units[at];
        // A high surrogate is joined with the unit after it, which ++at consumes: d83d and de00
        // give 0x10000 + 0xf400 + 0x200 = 0x1f600. A high surrogate at the very end is passed on
        // alone.
        if (unit >= 0xd800 && unit < 0xdc00 && at + 1 < units.size()) {
            wide +=
                static_cast<wchar_t>(0x10000 + ((unit - 0xd800) << 10) + (units[++at] - 0xdc00));
        } else {
            wide += static_cast<wchar_t>(unit);
        }
    }
    return tstrings::encodeUtf8(wide);
}

std::string loaderFailure(const std::string& err, const std::string& call,
                          const std::string& loaderText) {
    const std::string prefix = call + " failed. System error [";
    std::string code = "?";
    if (err.rfind(prefix, 0) == 0) {
        const size_t end = err.find_first_not_of("0123456789", prefix.size());
        // Requires at least one digit directly followed by "]". With any other text the code stays
        // "?", and a comparison with err then fails and shows both texts.
        if (end != std::string::npos && end > prefix.size() && err[end] == ']') {
            code = err.substr(prefix.size(), end - prefix.size());
        }
    }
    return prefix + code + "](system error " + code + " (" + loaderText + "))";
}

std::string ownExecutable() {
    // The kernel maintains this link, so the result does not depend on argv[0] or the current
    // directory.
    return fs::read_symlink("/proc/self/exe").string();
}

} // namespace e2e
