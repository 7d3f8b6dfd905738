// End-to-end tests of the Linux launcher: each test lays out an application image
// in a temporary directory (the launcher under the application's name, app/ with
// the configuration and a tiny Java program, runtime/ linked to a real jlink
// image), starts the launcher as a child process and compares what the user sees:
// the exit code, standard error, and what the Java program received.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinuxLauncherImage.h"

// The cases live in e2e, beside the helpers of LinuxLauncherImage.h.
namespace e2e {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

std::string lines(const std::vector<std::string>& all) {
    std::string text;
    for (const std::string& line : all) {
        text += line + "\n";
    }
    return text;
}

TEST(LinuxLauncher, StartsTheMainJarApplication) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    const RunResult result = start(image);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out, lines({"class.path=" + (image.appDir() / "app.jar").string(),
                                 "module.path=(null)", "app.path=" + image.launcher().string(),
                                 "option=(null)", "module=unnamed", "pair=(null)"}));
    EXPECT_EQ(result.err, "");
}

TEST(LinuxLauncher, StartsTheMainClassOnAClassPathOfMacros) {
    const LauncherImage image;
    image.writeConfig("[Application]\n"
                      "app.classpath=$APPDIR/classes\n"
                      "app.classpath=${ROOTDIR}/app/app.jar\n"
                      "app.mainclass=hello.app.PrintLaunch\n"
                      "[JavaOptions]\n"
                      "java-options=-Dtarvik.test.option=$BINDIR\n");
    const RunResult result = start(image);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValue(result.out, "class.path"),
              (image.appDir() / "classes").string() + ":" + (image.appDir() / "app.jar").string());
    EXPECT_EQ(javaValue(result.out, "module"), "unnamed");
    EXPECT_EQ(javaValue(result.out, "option"), image.root().string());
    EXPECT_EQ(result.err, "");
}

TEST(LinuxLauncher, StartsTheModularApplicationInItsModule) {
    const LauncherImage image;
    image.writeConfig("[Application]\n"
                      "app.modulepath=$APPDIR/mods\n"
                      "app.mainmodule=hello.app/hello.app.PrintLaunch\n");
    const RunResult result = start(image);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValue(result.out, "module.path"), (image.appDir() / "mods").string());
    EXPECT_EQ(javaValue(result.out, "module"), "hello.app");
    EXPECT_EQ(javaValue(result.out, "class.path"), "");
    EXPECT_EQ(result.err, "");
}

const char* const configWithDefaultArguments = "[Application]\n"
                                               "app.mainjar=$APPDIR/app.jar\n"
                                               "[ArgOptions]\n"
                                               "arguments=first default\n"
                                               "arguments=$APPDIR\n";

TEST(LinuxLauncherArguments, DefaultArgumentsWithoutCommandLineArguments) {
    const LauncherImage image;
    image.writeConfig(configWithDefaultArguments);
    const RunResult result = start(image);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValues(result.out, "arg"),
              (std::vector<std::string>{"first default", image.appDir().string()}));
}

// The command-line arguments replace the configured ones and arrive byte for byte
// through the restart: empty, with blanks, non-ASCII, outside the BMP, and not
// macro-expanded.
TEST(LinuxLauncherArguments, CommandLineArgumentsReplaceTheDefaultsExactly) {
    const LauncherImage image;
    image.writeConfig(configWithDefaultArguments);
    const std::vector<std::string> args{"x",
                                        "",
                                        "with  two spaces",
                                        " ",
                                        "\xC3\xA4\xC3\xB6 \xE2\x82\xAC",
                                        "\xF0\x9F\x98\x80",
                                        "$APPDIR",
                                        "-Dnot.an.option=1"};
    const RunResult result = start(image, args);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    std::vector<std::string> expected;
    for (const std::string& arg : args) {
        expected.push_back(javaEscaped(arg));
    }
    EXPECT_EQ(javaValues(result.out, "arg"), expected);
    EXPECT_EQ(javaValue(result.out, "option"), "(null)");
}

TEST(LinuxLauncher, SystemExitCodeIsTheLauncherExitCode) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    for (const int code : {3, 255}) {
        const std::string arg = "exit=" + std::to_string(code);
        const RunResult result = start(image, {arg});
        EXPECT_EQ(result.exitCode, code) << describe(result);
        EXPECT_EQ(javaValues(result.out, "arg"), std::vector<std::string>{arg});
        EXPECT_EQ(result.err, "");
    }
}

// The JVM reports the exception itself; JLI_Launch then fails, and the launcher's
// message ends standard error.
TEST(LinuxLauncher, UncaughtExceptionFailsTheLaunch) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    const RunResult result = start(image, {"throw"});
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_NE(result.err.find("java.lang.IllegalStateException: thrown on request"),
              std::string::npos)
        << result.err;
    const std::string message = "\nFailed to launch JVM\n";
    ASSERT_GE(result.err.size(), message.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - message.size()), message) << result.err;
}

// The restart replaces the process image (execv) with the application directory
// appended to the library search path: the Java program runs in the very process
// the test started, whose parent is the test itself, and the restarted image was
// started with the extended path, which the dynamic loader reads. ("exec." values
// are those the process image was started with, from /proc/self/environ.)
TEST(LinuxLauncherRestart, RunsTheJavaProgramInTheStartedProcessAfterTheRestart) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    const RunResult result = start(image, {"process"}, {{"LD_LIBRARY_PATH", "/opt/first"}});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    const std::string extended = "/opt/first:" + image.appDir().string();
    EXPECT_EQ(javaValue(result.out, "exec.ld.library.path"), extended);
    EXPECT_EQ(javaValue(result.out, "ld.library.path"), extended);
    EXPECT_EQ(javaValue(result.out, "pid"), std::to_string(result.pid));
    EXPECT_EQ(javaValue(result.out, "parent.command"), e2e::ownExecutable());
}

TEST(LinuxLauncherRestart, LibrarySearchPathOfTheRestartedProcess) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    const std::string appDir = image.appDir().string();
    const struct {
        const char* what;
        std::optional<std::string> before;
        std::string seen;
    } cases[] = {
        {"unset: the application directory alone", std::nullopt, appDir},
        {"empty: no empty entry is added", std::string(), appDir},
        {"other entries: appended", "/opt/a:/opt/b", "/opt/a:/opt/b:" + appDir},
        {"already listed: no restart, unchanged", appDir, appDir},
        {"listed among others: unchanged", "/opt/a:" + appDir + ":/opt/b",
         "/opt/a:" + appDir + ":/opt/b"},
        {"only a prefix of it: appended", appDir + "x", appDir + "x:" + appDir},
        {"with a trailing slash: appended", appDir + "/", appDir + "/:" + appDir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = start(image, {"process"}, {{"LD_LIBRARY_PATH", c.before}});
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_EQ(javaValue(result.out, "exec.ld.library.path"), c.seen);
        EXPECT_EQ(javaValue(result.out, "ld.library.path"), c.seen);
        EXPECT_EQ(javaValue(result.out, "pid"), std::to_string(result.pid));
    }
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The mark with the process's own id and path is what the restart leaves: that
// process is the restarted launcher and does not restart again.
TEST(LinuxLauncherRestart, RestartMarkOfThisProcessIsTakenAndRemoved) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    Invocation run;
    run.program = "/bin/sh";
    run.args = {"-c", "TARVIK_LAUNCHER_RESTARTED=\"$$:$0\" exec \"$0\" process",
                image.launcher().string()};
    const RunResult result = startAs(image, run);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValue(result.out, "exec.ld.library.path"), "(null)");
    EXPECT_EQ(javaValue(result.out, "restart.mark"), "(null)");
}

// With LD_LIBRARY_PATH naming another JVM's directory the Java runtime runs the
// program again in the same process with the arguments it was given; the
// launcher passes them on unchanged, so the program gets exactly its own
// arguments, with and without the restart.
TEST(LinuxLauncherRestart, JavaRuntimeRunningTheLauncherAgainKeepsTheArguments) {
    const LauncherImage image;
    const std::vector<std::string> args{"q", "", "two words", "-jar", "process"};
    std::vector<std::string> expected;
    for (const std::string& arg : args) {
        expected.push_back(javaEscaped(arg));
    }
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "direct");
        image.writeConfig(std::string(mainJarConfig) + (restart ? "" : "win.norestart=true\n"));
        const RunResult result =
            start(image, args, {{"LD_LIBRARY_PATH", std::string(LAUNCHER_TEST_JDK_SERVER_DIR)}});
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_EQ(javaValues(result.out, "arg"), expected) << describe(result);
        EXPECT_EQ(javaValue(result.out, "class.path"), (image.appDir() / "app.jar").string());
        EXPECT_EQ(javaValue(result.out, "app.path"), image.launcher().string());
        EXPECT_EQ(javaValue(result.out, "pid"), std::to_string(result.pid));
        EXPECT_EQ(javaValue(result.out, "jvm.mark"), "(null)");
        EXPECT_EQ(result.err, "");
    }
}

// The runtime's start again is the continued one, and its mark is gone by the
// time the Java program runs, so that a program that ran its launcher again in
// its own process would not be taken for the runtime; a start that the runtime
// does not run again gets no mark at all.
TEST(LinuxLauncherRestart, JavaProgramNeverSeesTheJvmStartMark) {
    const LauncherImage image;
    const struct {
        const char* what;
        std::optional<std::string> libraryPath;
        bool startedAgain;
    } cases[] = {{"no library search path", std::nullopt, false},
                 {"a path without a JVM", std::string("/opt/a"), false},
                 {"a path naming a JVM", std::string(LAUNCHER_TEST_JDK_SERVER_DIR), true}};
    for (const bool restart : {true, false}) {
        image.writeConfig(std::string(mainJarConfig) + (restart ? "" : "win.norestart=true\n"));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(restart ? "restart, " : "direct, ") + c.what);
            const RunResult result = start(
                image, {"process"}, {{"LD_LIBRARY_PATH", c.libraryPath}, {"TARVIK_DEBUG", "true"}});
            EXPECT_EQ(result.exitCode, 0) << describe(result);
            EXPECT_EQ(javaValue(result.out, "jvm.mark"), "(null)");
            EXPECT_EQ(occurrences(result.err, "Started again by the Java runtime"),
                      c.startedAgain ? 1u : 0u)
                << describe(result);
        }
    }
}

// The Java runtime runs the program again when an entry of LD_LIBRARY_PATH that
// holds "lib/server" or "lib/client" has a libjvm.so of any kind, a FIFO or a
// directory too,
// unless the variable begins with the directory of the JVM library that the
// runtime chose, spelled with its links resolved and compared as text. The
// launcher marks exactly those starts: whichever way the runtime goes, the Java
// program gets its own arguments and never sees the mark.
TEST(LinuxLauncherRestart, JvmStartMarkIsSetExactlyWhenTheRuntimeRunsTheProgramAgain) {
    const LauncherImage image;
    const std::string ownServer = (fs::canonical(image.runtime()) / "lib" / "server").string();
    const std::string otherServer = LAUNCHER_TEST_JDK_SERVER_DIR;
    const fs::path elsewhere = image.scratch() / "jvm";
    const fs::path fifo = image.scratch() / "fifo" / "lib" / "server";
    const fs::path directory = image.scratch() / "directory" / "lib" / "server";
    fs::create_directories(elsewhere);
    fs::create_symlink(otherServer + "/libjvm.so", elsewhere / "libjvm.so");
    fs::create_directories(fifo);
    ASSERT_EQ(mkfifo((fifo / "libjvm.so").c_str(), 0600), 0) << "errno " << errno;
    fs::create_directories(directory / "libjvm.so");
    const fs::path dangling = image.scratch() / "dangling" / "lib" / "server";
    fs::create_directories(dangling);
    fs::create_symlink(image.scratch() / "nothing", dangling / "libjvm.so");
    const fs::path linkedServer = image.scratch() / "linked" / "lib" / "server";
    fs::create_directories(linkedServer.parent_path());
    fs::create_directory_symlink(ownServer, linkedServer);
    const struct {
        const char* what;
        std::string libraryPath;
        std::string javaOption;
        bool startedAgain;
    } cases[] = {
        {"the runtime's own JVM directory", ownServer, "", false},
        {"the own directory with a separator after it", ownServer + "/", "", false},
        {"the own directory, then another JVM's", ownServer + ":" + otherServer, "", false},
        {"the own directory through the image's link", (image.runtime() / "lib/server").string(),
         "", true},
        {"a link to the own directory", linkedServer.string(), "", true},
        {"the own directory through \"..\"", ownServer + "/../server", "", false},
        {"an empty entry, then the own directory", ":" + ownServer, "", true},
        {"another JVM's directory, then the own", otherServer + ":" + ownServer, "", true},
        {"a JVM library outside lib/server", elsewhere.string(), "", false},
        {"a FIFO named libjvm.so", fifo.string(), "", true},
        {"a directory named libjvm.so", directory.string(), "", true},
        {"a libjvm.so linked to nothing", dangling.string(), "", false},
        {"the own directory with another JVM chosen", ownServer, "-XXaltjvm=" + otherServer, true},
    };
    const std::vector<std::string> args{"q", "two words", "process"};
    for (const bool restart : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(restart ? "restart, " : "direct, ") + c.what);
            image.writeConfig(
                std::string(mainJarConfig) + (restart ? "" : "win.norestart=true\n") +
                (c.javaOption.empty() ? "" : "[JavaOptions]\njava-options=" + c.javaOption + "\n"));
            const RunResult result =
                start(image, args, {{"LD_LIBRARY_PATH", c.libraryPath}, {"TARVIK_DEBUG", "true"}});
            EXPECT_EQ(result.exitCode, 0) << describe(result);
            EXPECT_EQ(javaValues(result.out, "arg"),
                      (std::vector<std::string>{"q", "two words", "process"}))
                << describe(result);
            EXPECT_EQ(javaValue(result.out, "jvm.mark"), "(null)");
            EXPECT_EQ(occurrences(result.err, "Started again by the Java runtime"),
                      c.startedAgain ? 1u : 0u)
                << describe(result);
        }
    }
}

// A runtime that holds a client JVM beside the server one, and whose jvm.cfg
// chooses the client: made of links to the test runtime, with a copy of its Java
// launcher library, by whose resolved path the runtime finds its home.
fs::path runtimeChoosingItsClientJvm(const fs::path& directory) {
    const fs::path test = fs::canonical(LAUNCHER_TEST_RUNTIME);
    fs::create_directories(directory / "lib");
    for (const fs::directory_entry& entry : fs::directory_iterator(test)) {
        if (entry.path().filename() != "lib") {
            fs::create_symlink(entry.path(), directory / entry.path().filename());
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(test / "lib")) {
        const fs::path name = entry.path().filename();
        if (name != "libjli.so" && name != "jvm.cfg") {
            fs::create_symlink(entry.path(), directory / "lib" / name);
        }
    }
    fs::copy_file(test / "lib" / "libjli.so", directory / "lib" / "libjli.so");
    fs::create_directory_symlink(test / "lib" / "server", directory / "lib" / "client");
    writeFile(directory / "lib" / "jvm.cfg", "-client KNOWN\n-server KNOWN\n");
    return directory;
}

// Where the runtime may choose another JVM than its server one, the launcher
// cannot tell whether LD_LIBRARY_PATH begins with the chosen one's directory,
// and counts on the runtime running the program again: here it does, for the
// client JVM it chose, and the program gets its own arguments.
TEST(LinuxLauncherRestart, RuntimeThatMayChooseAnotherJvmIsTakenToRunTheProgramAgain) {
    const LauncherImage image;
    const fs::path runtime = runtimeChoosingItsClientJvm(image.scratch() / "runtime");
    linkRuntime(image, runtime);
    image.writeConfig(mainJarConfig);
    const RunResult result =
        start(image, {"q", "process"},
              {{"LD_LIBRARY_PATH", (runtime / "lib/server").string()}, {"TARVIK_DEBUG", "true"}});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValues(result.out, "arg"), (std::vector<std::string>{"q", "process"}))
        << describe(result);
    EXPECT_EQ(javaValue(result.out, "jvm.mark"), "(null)");
    EXPECT_EQ(occurrences(result.err, "Started again by the Java runtime"), 1u) << describe(result);
}

// A JVM start mark whose process id is the launcher's only modulo 2^64 is not
// the launcher's: it starts as usual.
TEST(LinuxLauncherRestart, JvmStartMarkWithAnIdBeyondTheNumberRangeIsNotTaken) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    Invocation run;
    run.program = "/bin/sh";
    run.args = {"-c",
                "TARVIK_LAUNCHER_JVM_START=18446744073$((709551616 + $$)).99999999999999:"
                "/nonexistent/libjli.so exec \"$0\" q",
                image.launcher().string()};
    const RunResult result = startAs(image, run);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValues(result.out, "arg"), std::vector<std::string>{"q"});
    EXPECT_EQ(result.err, "");
}

// A JVM start mark with the launcher's process id but another start time was
// left by an earlier process of that id: the launcher starts as usual. (The
// shell's exec keeps its process id for the launcher.)
TEST(LinuxLauncherRestart, JvmStartMarkOfAnEarlierProcessWithTheSameIdIsNotTaken) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    Invocation run;
    run.program = "/bin/sh";
    run.args = {"-c", "TARVIK_LAUNCHER_JVM_START=$$.0:/nonexistent/libjli.so exec \"$0\" q",
                image.launcher().string()};
    const RunResult result = startAs(image, run);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValues(result.out, "arg"), std::vector<std::string>{"q"});
    EXPECT_EQ(result.err, "");
}

// The launcher finds itself through /proc/self/exe, which the kernel resolves:
// however it was started (a relative path, a symbolic link elsewhere, an argv[0]
// that names something else), its image is the one it lives in and
// "-Dtarvik.app-path=" holds its absolute, resolved path.
TEST(LinuxLauncherAppPath, IsTheAbsolutePathWithSymlinksResolvedHoweverStarted) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    const fs::path link = image.scratch() / "bin" / "hello";
    fs::create_directories(link.parent_path());
    fs::create_symlink(image.launcher(), link);
    const fs::path relativeLink = image.scratch() / "relative-hello";
    fs::create_symlink(fs::path("..") / "image" / "Hello", relativeLink);

    Invocation relative;
    relative.program = "../Hello";
    relative.directory = image.appDir();
    Invocation throughLink;
    throughLink.program = link.string();
    Invocation throughRelativeLink;
    throughRelativeLink.program = "relative-hello";
    throughRelativeLink.directory = image.scratch();
    Invocation otherName;
    otherName.program = image.launcher().string();
    otherName.argv0 = "something-else";
    const struct {
        const char* what;
        Invocation run;
    } cases[] = {{"relative path", relative},
                 {"symbolic link in another directory", throughLink},
                 {"relative symbolic link", throughRelativeLink},
                 {"argv[0] naming something else", otherName}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = startAs(image, c.run);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_EQ(javaValue(result.out, "app.path"), image.launcher().string());
        EXPECT_EQ(javaValue(result.out, "class.path"), (image.appDir() / "app.jar").string());
    }
}

// A Linux program has no extension: the whole file name, dots, blanks and
// non-ASCII included, names the configuration file.
TEST(LinuxLauncher, WholeFileNamePlusCfgNamesTheConfiguration) {
    const LauncherImage image({"My App.v2 \xC3\xA4"});
    image.writeConfig(std::string(mainJarConfig) + "[ArgOptions]\narguments=found\n");
    writeFile(image.appDir() / "My App.cfg", "[ArgOptions]\narguments=wrong\n");
    const RunResult result = start(image, {"process"});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValue(result.out, "app.path"), javaEscaped(image.launcher().string()));
    EXPECT_EQ(javaValues(result.out, "arg"), std::vector<std::string>{"process"});
    EXPECT_EQ(javaValue(result.out, "exec.ld.library.path"), javaEscaped(image.appDir().string()));
}

struct FailureCase {
    const char* what;
    std::function<void(const LauncherImage&)> prepare;
    std::function<std::string(const LauncherImage&)> message;
};

TEST(LinuxLauncherFailure, ExitsWithOneAndThePlainMessage) {
    const FailureCase cases[] = {
        {"malformed section header at line 3",
         [](const LauncherImage& image) {
             image.writeConfig("[Application]\napp.mainjar=$APPDIR/app.jar\n[JavaOptions\n");
         },
         [](const LauncherImage& image) {
             return "Error parsing [" + image.configFile().string() +
                    "] file at 3: Missing ']' character";
         }},
        {"runtime directory missing",
         [](const LauncherImage& image) {
             image.writeConfig(mainJarConfig);
             fs::remove(image.runtime());
         },
         [](const LauncherImage& image) {
             return "Failed to find JVM in \"" + image.runtime().string() + "\" directory.";
         }},
        {"runtime without lib/libjli.so",
         [](const LauncherImage& image) {
             image.writeConfig(mainJarConfig);
             fs::remove(image.runtime());
             fs::create_directories(image.runtime() / "lib" / "jli");
             writeFile(image.runtime() / "lib" / "libjvm.so", "");
         },
         [](const LauncherImage& image) {
             return "Failed to find JVM in \"" + image.runtime().string() + "\" directory.";
         }},
        {"app.runtime naming a directory without the library",
         [](const LauncherImage& image) {
             image.writeConfig(std::string(mainJarConfig) + "app.runtime=$ROOTDIR/other\n");
             fs::create_directories(image.root() / "other");
         },
         [](const LauncherImage& image) {
             return "Failed to find JVM in \"" + (image.root() / "other").string() +
                    "\" directory.";
         }},
        {"package file that is a directory",
         [](const LauncherImage& image) {
             image.writeConfig(mainJarConfig);
             fs::create_directories(image.appDir() / ".package");
         },
         [](const LauncherImage& image) {
             return "Error opening \"" + (image.appDir() / ".package").string() +
                    "\" file: Is a directory";
         }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const LauncherImage image;
        c.prepare(image);
        expectFailure(start(image), c.message(image));
    }
}

// The library loads but has no entry point. The code in brackets is whatever
// errno held after dlsym; the loader's own text is the description.
TEST(LinuxLauncherFailure, RuntimeLibraryWithoutJliLaunch) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    fs::remove(image.runtime());
    const fs::path library = image.runtime() / "lib" / "libjli.so";
    fs::create_directories(library.parent_path());
    fs::copy_file(LAUNCHER_STANDIN_NOENTRY_JLI, library);
    const RunResult result = start(image);
    expectFailure(result,
                  e2e::loaderFailure(result.err, "dlsym(" + library.string() + ", JLI_Launch)",
                                     library.string() + ": undefined symbol: JLI_Launch"));
}

// TARVIK_DEBUG=true writes the trace of both processes to standard error; the
// program's output is unchanged. Any other value writes nothing.
TEST(LinuxLauncherDebug, TraceLinesOnStandardErrorOfBothProcesses) {
    const LauncherImage image;
    image.writeConfig(mainJarConfig);
    const RunResult result = start(image, {}, {{"TARVIK_DEBUG", "true"}});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(javaValue(result.out, "app.path"), image.launcher().string());
    const std::vector<std::string> all = linesOf(result.err);
    auto count = [&all](const std::string& part) {
        return std::count_if(all.begin(), all.end(), [&part](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    };
    EXPECT_EQ(count("Entering app::launch"), 2) << result.err;
    EXPECT_EQ(count(": execv(" + image.launcher().string() + ")"), 1) << result.err;
    EXPECT_EQ(count("Launcher config file path: \"" + image.configFile().string() + "\""), 2)
        << result.err;
    for (const std::string& line : all) {
        // The in-process start's diagnostics ("JvmLauncherLib.cpp:NN: jli ...") are
        // the only lines that are not log records.
        EXPECT_TRUE(line.rfind("[TRACE] ", 0) == 0 || line.rfind("JvmLauncherLib.cpp:", 0) == 0)
            << line;
    }
    for (const char* value : {"TRUE", "1", "yes", ""}) {
        SCOPED_TRACE(value);
        const RunResult quiet = start(image, {}, {{"TARVIK_DEBUG", value}});
        EXPECT_EQ(quiet.exitCode, 0) << describe(quiet);
        EXPECT_EQ(quiet.err, "");
    }
}

// The failure's ERROR record comes before the plain message, which stands on a
// line of its own.
TEST(LinuxLauncherDebug, FailureRecordAndMessage) {
    const LauncherImage image;
    const RunResult result = start(image, {}, {{"TARVIK_DEBUG", "true"}});
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    const std::string message =
        "Error opening \"" + image.configFile().string() + "\" file: No such file or directory";
    const std::vector<std::string> all = linesOf(result.err);
    const auto record = std::find_if(all.begin(), all.end(), [&](const std::string& line) {
        return line.rfind("[ERROR] app.cpp:", 0) == 0 &&
               line.find("Exception with message '") != std::string::npos &&
               line.find(message + "' caught") != std::string::npos;
    });
    EXPECT_NE(record, all.end()) << result.err;
    EXPECT_NE(std::find(record, all.end(), message), all.end()) << result.err;
}

} // namespace
} // namespace e2e
