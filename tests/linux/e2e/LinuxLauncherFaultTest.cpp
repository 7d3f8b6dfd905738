// Fault and bad-input tests of the Linux launcher, end to end: huge and broken
// configurations, huge environment values and argument vectors, and runtime
// libraries that are not what they should be. Each must launch correctly or
// fail with a clear message and exit code 1, never crash or hang.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinuxLauncherImage.h"

// The cases live in e2e, beside the helpers of LinuxLauncherImage.h.
namespace e2e {
namespace {

// Compares long texts without printing them whole.
::testing::AssertionResult sameText(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size()
           << ", first difference at byte " << at << ": \"" << actual.substr(at, 40)
           << "\" instead of \"" << expected.substr(at, 40) << "\"";
}

// At least `size` bytes of a pattern with blanks, "=", and characters of two,
// three and four bytes in UTF-8.
std::string patternOfBytes(size_t size) {
    const std::string pattern = "aB7 \xC3\xA4-\xE2\x82\xAC=z\xF0\x9F\x98\x80";
    std::string text;
    text.reserve(size + pattern.size());
    while (text.size() < size) {
        text += pattern;
    }
    return text;
}

// `count` characters, every 50th of them non-ASCII. One environment entry may
// hold at most 128 KiB on Linux.
std::string mostlyAsciiCharacters(size_t count) {
    std::string text;
    for (size_t i = 1; i <= count; ++i) {
        text +=
            i % 50 == 0 ? std::string("\xC3\xA4") : std::string(1, static_cast<char>('a' + i % 26));
    }
    return text;
}

// Writes a configuration of the main JAR, then recognised but unused values
// ("app.memory", which the launcher keeps, expands and copies like any other) up
// to `size` bytes, then two default arguments.
void writePaddedConfig(const LauncherImage& image, size_t size) {
    std::ofstream out(image.configFile(), std::ios::binary);
    out << mainJarConfig;
    const std::string tail = "[ArgOptions]\narguments=after the padding\narguments=process\n";
    const std::string filler(80, 'v');
    std::string chunk;
    size_t written = std::strlen(mainJarConfig) + tail.size();
    for (size_t line = 0;; ++line) {
        const std::string next = "app.memory=" + std::to_string(line) + filler + "\n";
        if (written + next.size() > size) {
            break;
        }
        chunk += next;
        written += next.size();
        if (chunk.size() >= 1024 * 1024) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk << tail;
}

// A configuration just under the launcher's limit of 16 MiB, read once in each
// of the two processes.
TEST(LinuxLauncherFault, ConfigurationJustUnderTheSizeLimitLoadsAndLaunches) {
    const LauncherImage image;
    writePaddedConfig(image, 16u * 1024 * 1024 - 100);
    ASSERT_GE(fs::file_size(image.configFile()), 16u * 1024 * 1024 - 200);
    const RunResult result = start(image);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValues(result.out, "arg"),
              (std::vector<std::string>{"after the padding", "process"}));
    EXPECT_EQ(javaValue(result.out, "exec.ld.library.path"), image.appDir().string());
    EXPECT_EQ(result.err, "");
}

// A configuration or package file beyond the limit is refused before it is read,
// with its size: a written one just past it, and a sparse one of 3 GB, which
// would take a multiple of its size in memory.
TEST(LinuxLauncherFault, FilesBeyondTheSizeLimitAreRefusedWithTheirSize) {
    const unsigned long long limit = 16ULL * 1024 * 1024;
    const struct {
        const char* what;
        bool packageFile;
        unsigned long long size;
    } cases[] = {{"configuration, one byte too many", false, limit + 1},
                 {"configuration, sparse 3 GB", false, 3ULL << 30},
                 {"package file, sparse 3 GB", true, 3ULL << 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LauncherImage image;
        image.writeConfig(mainJarConfig);
        const fs::path file = c.packageFile ? image.appDir() / ".package" : image.configFile();
        if (c.size == limit + 1) {
            writePaddedConfig(image, static_cast<size_t>(c.size));
            fs::resize_file(file, c.size);
        } else {
            writeFile(file, "Name\n");
            fs::resize_file(file, c.size);
        }
        const RunResult result = start(image);
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        EXPECT_EQ(result.err, "\"" + file.string() +
                                  "\" file is too large: " + std::to_string(c.size) +
                                  " bytes, more than the 16777216 bytes (16 MiB) that the "
                                  "launcher reads\n");
    }
}

// Memory running out says so, and what the launcher was doing, never "Unknown
// error": an address space too small for a configuration of 15 MiB.
TEST(LinuxLauncherFault, MemoryRunningOutWhileReadingTheConfigurationSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and cannot run under "
                    "an address-space limit";
#endif
    const LauncherImage image;
    writePaddedConfig(image, 15u * 1024 * 1024);
    Invocation run;
    run.program = "/bin/sh";
    // 60 MB: the launcher and its libraries fit; the configuration, read and
    // decoded into wide text, does not.
    run.args = {"-c", "ulimit -v 60000 && exec \"$0\"", image.launcher().string()};
    const RunResult result = startAs(image, run);
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_EQ(result.err,
              "Out of memory while reading \"" + image.configFile().string() + "\" file\n");
}

// The text of a literal with the NUL bytes in it.
template <size_t N> std::string withNul(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A NUL byte in a value cannot reach the JVM, whose arguments end at a NUL: the
// start is refused, naming the file and the line, before any restart. A NUL in
// the package name is refused as well, naming the package file.
TEST(LinuxLauncherFault, NulBytesInValuesAndPackageNamesAreRefused) {
    const struct {
        const char* what;
        std::string config;
        std::string packageFile;
        std::string message;
    } cases[] = {
        {"java option",
         std::string(mainJarConfig) + withNul("[JavaOptions]\njava-options=-Da=\0b\n"), "",
         "at 4: The value of java-options holds a NUL character"},
        {"main class", withNul("[Application]\napp.mainclass=h.Ma\0in\n"), "",
         "at 2: The value of app.mainclass holds a NUL character"},
        {"runtime", std::string(mainJarConfig) + withNul("app.runtime=/nonexistent\0/more\n"), "",
         "at 3: The value of app.runtime holds a NUL character"},
        {"package name", mainJarConfig, withNul("a\0b\n"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LauncherImage image;
        image.writeConfig(c.config);
        const fs::path packageFile = image.appDir() / ".package";
        if (!c.packageFile.empty()) {
            writeFile(packageFile, c.packageFile);
        }
        const RunResult result = start(image, {}, {{"TARVIK_DEBUG", "true"}});
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        const std::string expected =
            c.packageFile.empty()
                ? "Error parsing [" + image.configFile().string() + "] file " + c.message
                : "The first line of \"" + packageFile.string() +
                      "\" file holds a NUL character, which no package name can hold";
        // The message stands on a line of its own, after the ERROR record.
        EXPECT_NE(result.err.find("\n" + expected + "\n"), std::string::npos) << describe(result);
        EXPECT_EQ(result.err.find("execv("), std::string::npos) << "no restart first";
    }
}

// A NUL byte in a value that no part of the start reads stops nothing: the
// AppCDS sections, app.version, and configured arguments that the command line's
// replace.
TEST(LinuxLauncherFault, NulBytesInValuesThatTheStartDoesNotReadAreAccepted) {
    const struct {
        const char* what;
        std::string config;
        std::vector<std::string> args;
        std::vector<std::string> received;
    } cases[] = {
        {"AppCDS options",
         std::string(mainJarConfig) + withNul("[AppCDSJavaOptions]\njava-options=-X\0y\n"),
         {},
         {}},
        {"the version", std::string(mainJarConfig) + withNul("app.version=1\0\n"), {}, {}},
        {"replaced arguments",
         std::string(mainJarConfig) + withNul("[ArgOptions]\narguments=a\0b\n"),
         {"x"},
         {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LauncherImage image;
        image.writeConfig(c.config);
        const RunResult result = start(image, c.args);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_EQ(javaValues(result.out, "arg"), c.received) << describe(result);
        EXPECT_EQ(result.err, "");
    }
}

// One line of 10 MB: a Java option whose value the JVM takes and hands to the
// program unchanged.
TEST(LinuxLauncherFault, TenMegabyteLineReachesTheJvmIntact) {
    const LauncherImage image;
    const std::string value = patternOfBytes(10 * 1024 * 1024);
    image.writeConfig(std::string(mainJarConfig) +
                      "[JavaOptions]\njava-options=-Dtarvik.test.option=" + value + "\n");
    const RunResult result = start(image);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_TRUE(sameText(javaValue(result.out, "option"), javaEscaped(value)));
    EXPECT_EQ(result.err, "");
}

// A 100,000-character variable referred to by macros in a Java option and in the
// default arguments; the restarted process inherits it.
TEST(LinuxLauncherFault, HundredThousandCharacterVariableThroughAMacro) {
    const LauncherImage image;
    const std::string value = mostlyAsciiCharacters(100000);
    image.writeConfig(std::string(mainJarConfig) +
                      "[JavaOptions]\njava-options=-Dtarvik.test.option=${TARVIK_TEST_BIG}\n"
                      "[ArgOptions]\narguments=<$TARVIK_TEST_BIG>\narguments=process\n");
    const RunResult result = start(image, {}, {{"TARVIK_TEST_BIG", value}});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_TRUE(sameText(javaValue(result.out, "option"), javaEscaped(value)));
    const std::vector<std::string> args = javaValues(result.out, "arg");
    ASSERT_EQ(args.size(), 2u);
    EXPECT_TRUE(sameText(args[0], javaEscaped("<" + value + ">")));
    EXPECT_EQ(javaValue(result.out, "exec.ld.library.path"), image.appDir().string());
}

TEST(LinuxLauncherFault, ConfigurationThatIsADirectory) {
    const LauncherImage image;
    fs::create_directories(image.configFile());
    expectFailure(start(image),
                  "Error opening \"" + image.configFile().string() + "\" file: Is a directory");
}

// A lookup directory holding a directory of the configuration's name chooses it
// (anything that exists counts), and loading it then fails.
TEST(LinuxLauncherFault, PerUserConfigurationThatIsADirectory) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    writeFile(image.appDir() / ".package", "hello.pkg");
    const fs::path userConfig = image.scratch() / "xdg" / "hello.pkg" / "Hello.cfg";
    fs::create_directories(userConfig);
    expectFailure(start(image, {}, {{"XDG_CONFIG_HOME", (image.scratch() / "xdg").string()}}),
                  "Error opening \"" + userConfig.string() + "\" file: Is a directory");
}

// Permission bits do not stop root, so as root the launcher runs under the
// unprivileged "nobody" account (the image is readable and executable for all).
TEST(LinuxLauncherFault, UnreadableConfiguration) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    fs::permissions(image.configFile(), fs::perms::none);
    Invocation run;
    run.program = image.launcher().string();
    run.unprivileged = geteuid() == 0;
    if (run.unprivileged) {
        const fs::perms forAll = fs::perms::others_read | fs::perms::others_exec |
                                 fs::perms::group_read | fs::perms::group_exec;
        for (const fs::path& directory :
             {image.root().parent_path(), image.root(), image.appDir()}) {
            fs::permissions(directory, forAll, fs::perm_options::add);
        }
    }
    expectFailure(startAs(image, run),
                  "Error opening \"" + image.configFile().string() + "\" file: Permission denied");
}

// A file that is not a shared library where the Java launcher library should be.
TEST(LinuxLauncherFault, RuntimeLibraryThatIsNotALibrary) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    fs::remove(image.runtime());
    const fs::path library = image.runtime() / "lib" / "libjli.so";
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "This is text, not a shared library.\n";
    }
    writeFile(library, text);
    const RunResult result = start(image);
    expectFailure(result, e2e::loaderFailure(result.err, "dlopen(" + library.string() + ")",
                                             library.string() + ": invalid ELF header"));
}

std::map<std::string, std::string> readReport(const fs::path& path) {
    std::map<std::string, std::string> report;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t separator = line.find('=');
        if (separator != std::string::npos) {
            report[line.substr(0, separator)] = line.substr(separator + 1);
        }
    }
    return report;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (const unsigned char byte : bytes) {
        result += digits[byte >> 4];
        result += digits[byte & 0xf];
    }
    return result;
}

// Bytes that are not text in the locale (invalid UTF-8, or anything beyond ASCII
// in the C locale) in the launcher's path and its arguments reach the Java
// launcher library unchanged through the restart. The stand-in library records
// the bytes it receives, which the Java program could not show.
TEST(LinuxLauncherFault, BytesOfPathAndArgumentsSurviveTheRestartInAnyLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const LauncherImage image({"Hell\xC3\xB6 \xFF"});
        image.writeConfig(mainJarConfig);
        linkRuntime(image, LAUNCHER_STANDIN_RUNTIME);
        const fs::path report = image.scratch() / "report.txt";
        const std::vector<std::string> args{"\xC3\xA4", "\xFF\xFE", "", "a\x80z"};
        const RunResult result = start(image, args,
                                       {{"LC_ALL", locale},
                                        {"STANDIN_REPORT_FILE", report.string()},
                                        {"STANDIN_REPORT_VARS", "LD_LIBRARY_PATH"}});
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        const std::map<std::string, std::string> facts = readReport(report);
        const std::string launcher = image.launcher().string();
        const std::vector<std::string> expected{launcher, "-Dtarvik.app-path=" + launcher,
                                                "-jar",   (image.appDir() / "app.jar").string(),
                                                args[0],  args[1],
                                                args[2],  args[3]};
        ASSERT_EQ(facts.count("argc"), 1u) << describe(result);
        EXPECT_EQ(facts.at("argc"), std::to_string(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto found = facts.find("argv." + std::to_string(i));
            EXPECT_EQ(found == facts.end() ? "(missing)" : found->second, hex(expected[i]))
                << "argument " << i;
        }
        const auto libraryPath = facts.find("env.LD_LIBRARY_PATH");
        EXPECT_EQ(libraryPath == facts.end() ? "(missing)" : libraryPath->second,
                  hex(image.appDir().string()));
        EXPECT_EQ(facts.count("pid") ? facts.at("pid") : "", std::to_string(result.pid));
    }
}

// An image directory whose name holds a byte that is no text in the locale
// (Latin-1 "\xE9" in a UTF-8 locale, any non-ASCII byte in the C locale): the
// library search path that the JVM start sees holds that byte as it was, on the
// restart and on the direct path.
TEST(LinuxLauncherFault, LibrarySearchPathKeepsTheBytesOfTheImagePath) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const bool restart : {true, false}) {
            SCOPED_TRACE(std::string(locale) + (restart ? ", restart" : ", direct"));
            const LauncherImage image({"Hello", "caf\xE9"});
            image.writeConfig(std::string(mainJarConfig) + (restart ? "" : "win.norestart=true\n"));
            linkRuntime(image, LAUNCHER_STANDIN_RUNTIME);
            const fs::path report = image.scratch() / "report.txt";
            const RunResult result = start(image, {},
                                           {{"LC_ALL", locale},
                                            {"LD_LIBRARY_PATH", "/opt/\xFF"},
                                            {"STANDIN_REPORT_FILE", report.string()},
                                            {"STANDIN_REPORT_VARS", "LD_LIBRARY_PATH"}});
            EXPECT_EQ(result.exitCode, 0) << describe(result);
            const std::map<std::string, std::string> facts = readReport(report);
            const auto libraryPath = facts.find("env.LD_LIBRARY_PATH");
            EXPECT_EQ(libraryPath == facts.end() ? "(missing)" : libraryPath->second,
                      hex("/opt/\xFF:" + image.appDir().string()));
        }
    }
}

// Directories below `base` down to a path longer than PATH_MAX, made and removed
// one component at a time through descriptors, since no path names them.
class DeepDirectory {
public:
    DeepDirectory(const fs::path& base, size_t minimumLength) {
        descriptor = open(base.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
        size_t length = base.string().size();
        while (descriptor >= 0 && length <= minimumLength) {
            mkdirat(descriptor, component.c_str(), 0755);
            const int next =
                openat(descriptor, component.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
            close(descriptor);
            descriptor = next;
            length += 1 + component.size();
            ++depth;
        }
    }
    ~DeepDirectory() {
        for (const std::string& file : files) {
            unlinkat(descriptor, file.c_str(), 0);
        }
        for (; depth > 0 && descriptor >= 0; --depth) {
            const int parent = openat(descriptor, "..", O_DIRECTORY | O_RDONLY | O_CLOEXEC);
            close(descriptor);
            descriptor = parent;
            unlinkat(descriptor, component.c_str(), AT_REMOVEDIR);
        }
        close(descriptor);
    }
    DeepDirectory(const DeepDirectory&) = delete;
    DeepDirectory& operator=(const DeepDirectory&) = delete;

    int get() const { return descriptor; }

    bool copyIn(const fs::path& from, const std::string& name, mode_t mode) {
        std::ifstream in(from, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const int out =
            openat(descriptor, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (out < 0) {
            return false;
        }
        files.push_back(name);
        const bool written =
            write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        return close(out) == 0 && written;
    }

private:
    const std::string component = std::string(200, 'd');
    int descriptor = -1;
    int depth = 0;
    std::vector<std::string> files;
};

// Standard error without the lines of a sanitizer's runtime ("==PID==..."),
// which warns of its own when it cannot read the executable's name.
std::string withoutSanitizerLines(const std::string& err) {
    std::string kept;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(start, end - start);
        const size_t digits = line.find_first_not_of("0123456789", 2);
        const bool sanitizer = line.rfind("==", 0) == 0 && digits != std::string::npos &&
                               digits > 2 && line.compare(digits, 2, "==") == 0;
        if (!sanitizer) {
            kept += line;
        }
        start = end;
    }
    return kept;
}

// A launcher whose path is longer than PATH_MAX, started by a relative path: the
// system cannot tell its path (readlink of /proc/self/exe fails), so it cannot
// start, but it says why on standard error, with and without debug records.
TEST(LinuxLauncherFault, LauncherWhosePathCannotBeReadSaysWhy) {
    const test::TempDir base;
    DeepDirectory deep(base.fsPath(), PATH_MAX + 100);
    ASSERT_GE(deep.get(), 0);
    ASSERT_TRUE(deep.copyIn(LAUNCHER_E2E_LAUNCHER, "Hello", 0755));
    const std::string message = "readlink(/proc/self/exe) failed. System error [36](system "
                                "error 36 (File name too long))\n";
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "plain");
        Invocation run;
        run.program = "./Hello";
        run.directoryDescriptor = deep.get();
        if (debug) {
            run.environment["TARVIK_DEBUG"] = "true";
        }
        RunResult result = runChild(run, base.fsPath());
        result.err = withoutSanitizerLines(result.err);
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        if (debug) {
            // The records go on after the message with the runner's exit record.
            EXPECT_NE(result.err.find("[ERROR]"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("\n" + message), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.err, message);
        }
    }
}

} // namespace
} // namespace e2e
