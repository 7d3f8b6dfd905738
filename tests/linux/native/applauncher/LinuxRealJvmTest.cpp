// End-to-end tests of the in-process JVM start on Linux with a real Java runtime:
// the driver starts a tiny Java program through Jvm::launch in a child process,
// and the tests compare what the program received.
//
// Under linux-asan the driver is instrumented too. The JVM uses SIGSEGV itself
// (implicit null checks, safepoint polls), so the child runs with ASan's SEGV
// handler off and the JVM's own allowed, and without leak checking (the JVM does
// not free everything before the process ends). The same options are harmless in
// the plain build.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JvmTestSupport.h"
#include "TestFiles.h"
#include "tstrings.h"

extern char** environ;

namespace {

const char* const asanOptions =
    "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";

struct ChildResult {
    int exitCode = -1;
    // The signal that ended the child; 0 when it exited.
    int signal = 0;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the driver with the arguments and the extra environment entries
// ("NAME=value"); standard output and error go to files in `dir`.
ChildResult runChild(const test::TempDir& dir, std::vector<std::string> argv,
                     const std::vector<std::string>& extraEnv = {}) {
    const std::string dirPath = dir.fsPath().string();
    const std::string outPath = dirPath + "/out.txt";
    const std::string errPath = dirPath + "/err.txt";
    argv.insert(argv.begin(), LAUNCHER_TEST_JVM_DRIVER);
    std::vector<char*> argvPointers;
    for (std::string& arg : argv) {
        argvPointers.push_back(&arg[0]);
    }
    argvPointers.push_back(nullptr);

    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("ASAN_OPTIONS=", 0) != 0 && text.rfind("LC_ALL=", 0) != 0 &&
            text.rfind("TARVIK_TEST_PAIR=", 0) != 0) {
            env.push_back(text);
        }
    }
    env.push_back(asanOptions);
    env.push_back("LC_ALL=C.UTF-8");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envPointers;
    for (std::string& entry : env) {
        envPointers.push_back(&entry[0]);
    }
    envPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                                    envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildResult result;
    if (spawned != 0) {
        result.err = "posix_spawn failed: " + std::to_string(spawned);
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// Runs the driver on the runtime with the configuration and the arguments.
ChildResult runDriver(const test::TempDir& dir, const std::string& config,
                      const std::vector<std::string>& args,
                      const std::string& runtime = LAUNCHER_TEST_RUNTIME,
                      const std::vector<std::string>& extraEnv = {}) {
    const std::string cfgPath = dir.fsPath().string() + "/app.cfg";
    std::ofstream(cfgPath, std::ios::binary) << config;
    std::vector<std::string> argv{runtime, cfgPath};
    argv.insert(argv.end(), args.begin(), args.end());
    return runChild(dir, argv, extraEnv);
}

std::string lines(const std::vector<std::string>& all) {
    std::string text;
    for (const std::string& line : all) {
        text += line + "\n";
    }
    return text;
}

const std::string driverPath = LAUNCHER_TEST_JVM_DRIVER;

// One application of each kind, and what the test Java program prints for it.
struct ApplicationCase {
    const char* name;
    std::string config;
    std::vector<std::string> args;
    std::vector<std::string> printed;
};

const ApplicationCase applicationCases[] = {
    {"ClassPath",
     "[Application]\n"
     "app.classpath=" LAUNCHER_TEST_JAVA_CLASSES "\n"
     "app.mainclass=hello.app.PrintLaunch\n"
     "[JavaOptions]\n"
     "java-options=-Xmx64m\n"
     "java-options=-Dtarvik.test.option=opt 1\n"
     "[ArgOptions]\n"
     "arguments=a b\n"
     "arguments=\xC3\xA4\n",
     {},
     {"class.path=" LAUNCHER_TEST_JAVA_CLASSES, "module.path=(null)", "app.path=" + driverPath,
      "option=opt 1", "module=unnamed", "pair=set by the launcher", "arg=a b", "arg=\\u00e4"}},
    {"MainJarWithCommandLineArguments",
     "[Application]\n"
     "app.mainjar=" LAUNCHER_TEST_JAVA_JAR "\n"
     "[ArgOptions]\n"
     "arguments=from the file\n",
     {"x", "", "y z"},
     {"class.path=" LAUNCHER_TEST_JAVA_JAR, "module.path=(null)", "app.path=" + driverPath,
      "option=(null)", "module=unnamed", "pair=set by the launcher", "arg=x", "arg=", "arg=y z"}},
    {"ModularInItsModule",
     "[Application]\n"
     "app.modulepath=" LAUNCHER_TEST_JAVA_MODULES "\n"
     "app.mainmodule=hello.app/hello.app.PrintLaunch\n"
     "[JavaOptions]\n"
     "java-options=-Dtarvik.test.option=modular\n",
     {"m"},
     {"class.path=", "module.path=" LAUNCHER_TEST_JAVA_MODULES, "app.path=" + driverPath,
      "option=modular", "module=hello.app", "pair=set by the launcher", "arg=m"}},
};

void PrintTo(const ApplicationCase& c, std::ostream* out) {
    *out << c.name;
}

class LinuxRealJvmApplication : public ::testing::TestWithParam<ApplicationCase> {};

// The application receives its options and arguments from the configuration and
// the command line, the launcher's path and the launcher's variable.
TEST_P(LinuxRealJvmApplication, ReceivesItsOptionsAndArguments) {
    const test::TempDir dir;
    const ChildResult result = runDriver(dir, GetParam().config, GetParam().args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, lines(GetParam().printed)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinuxRealJvmApplication, ::testing::ValuesIn(applicationCases),
                         [](const ::testing::TestParamInfo<ApplicationCase>& info) {
                             return std::string(info.param.name);
                         });

const char* const classPathConfig = "[Application]\n"
                                    "app.classpath=" LAUNCHER_TEST_JAVA_CLASSES "\n"
                                    "app.mainclass=hello.app.PrintLaunch\n";

TEST(LinuxRealJvm, SystemExitCodeIsTheProcessExitCode) {
    const test::TempDir dir;
    const ChildResult result = runDriver(dir, classPathConfig, {"exit=7"});
    EXPECT_EQ(result.exitCode, 7) << result.err;
    EXPECT_NE(result.out.find("arg=exit=7\n"), std::string::npos) << result.out;
}

TEST(LinuxRealJvm, UncaughtExceptionMakesTheLaunchFail) {
    const test::TempDir dir;
    const ChildResult result = runDriver(dir, classPathConfig, {"throw"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("thrown on request"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(") at Jvm::launch(): Failed to launch JVM"), std::string::npos)
        << result.err;
}

// The Java side reports a main class it cannot load and ends the process itself
// with code 1.
TEST(LinuxRealJvm, MissingMainClassEndsTheProcessWithOne) {
    const test::TempDir dir;
    const ChildResult result = runDriver(dir,
                                         "[Application]\n"
                                         "app.classpath=" LAUNCHER_TEST_JAVA_CLASSES "\n"
                                         "app.mainclass=hello.app.NoSuchClass\n",
                                         {});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Could not find or load main class hello.app.NoSuchClass"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
}

// How a refused start ends, as the real runtime (OpenJDK 17) ends it: with 1 from
// inside JLI_Launch (the driver then never writes the launch's own error). The stand-in's mode of
// the same name must end the same way with the same lines: what the Windows tests learn from the
// stand-in holds for the real runtime only as long as both agree.
struct RuntimeFailureCase {
    const char* name;
    // The stand-in's STANDIN_FAIL mode.
    const char* standinMode;
    std::string config;
    int exitCode;
    // The runtime's lines on standard error, in order.
    std::vector<std::string> lines;
};

const std::string launchFailed = "JvmLauncherLib.cpp(162) at Jvm::launch(): Failed to launch JVM";

std::string classPathConfigWithOption(const std::string& option) {
    return "[Application]\n"
           "app.classpath=" LAUNCHER_TEST_JAVA_CLASSES "\n"
           "app.mainclass=hello.app.PrintLaunch\n"
           "[JavaOptions]\n"
           "java-options=" +
           option + "\n";
}

const RuntimeFailureCase runtimeFailureCases[] = {
    {"MainClassMissing",
     "main-class",
     "[Application]\n"
     "app.classpath=" LAUNCHER_TEST_JAVA_CLASSES "\n"
     "app.mainclass=no.Such\n",
     1,
     {"Error: Could not find or load main class no.Such",
      "Caused by: java.lang.ClassNotFoundException: no.Such"}},
    {"MainClassMissingInGerman",
     "main-class",
     "[Application]\n"
     "app.classpath=" LAUNCHER_TEST_JAVA_CLASSES "\n"
     "app.mainclass=no.Such\n"
     "[JavaOptions]\n"
     "java-options=-Duser.language=de\n",
     1,
     {"Fehler: Hauptklasse no.Such konnte nicht gefunden oder geladen werden",
      "Ursache: java.lang.ClassNotFoundException: no.Such"}},
    {"JvmOptionRefused",
     "vm-option",
     classPathConfigWithOption("-XX:+UseFooBar"),
     1,
     {"Unrecognized VM option 'UseFooBar'", "Error: Could not create the Java Virtual Machine.",
      "Error: A fatal exception has occurred. Program will exit."}},
    {"HeapSizeUnreadable",
     "heap-size",
     classPathConfigWithOption("-Xmx5q"),
     1,
     {"Invalid maximum heap size: -Xmx5q", "Error: Could not create the Java Virtual Machine.",
      "Error: A fatal exception has occurred. Program will exit."}},
    {"MainJarMissing",
     "main-jar",
     "[Application]\n"
     "app.mainjar=/nonexistent/gone.jar\n",
     1,
     {"Error: Unable to access jarfile /nonexistent/gone.jar"}},
};

void PrintTo(const RuntimeFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class LinuxRuntimeFailureRow : public ::testing::TestWithParam<RuntimeFailureCase> {};

TEST_P(LinuxRuntimeFailureRow, TheRealRuntimeEndsAsRecorded) {
    const test::TempDir dir;
    const ChildResult result = runDriver(dir, GetParam().config, {});
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_EQ(result.err, lines(GetParam().lines));
    EXPECT_EQ(result.out, "");
}

TEST_P(LinuxRuntimeFailureRow, TheStandinEndsAsTheRealRuntime) {
    const test::TempDir dir;
    const ChildResult result = runDriver(dir, GetParam().config, {}, LAUNCHER_STANDIN_RUNTIME,
                                         {std::string("STANDIN_FAIL=") + GetParam().standinMode});
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_EQ(result.err, lines(GetParam().lines));
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Rows, LinuxRuntimeFailureRow, ::testing::ValuesIn(runtimeFailureCases),
                         [](const ::testing::TestParamInfo<RuntimeFailureCase>& info) {
                             return std::string(info.param.name);
                         });

// An uncaught exception in main: JLI_Launch returns 1 after the trace.
TEST(LinuxRuntimeFailure, MainThatThrowsReturnsFromTheLaunch) {
    const test::TempDir dir;
    const ChildResult real = runDriver(dir, classPathConfig, {"throw"});
    EXPECT_EQ(real.exitCode, 1);
    EXPECT_EQ(real.err.rfind("Exception in thread \"main\" java.lang.IllegalStateException: "
                             "thrown on request\n\tat hello.app.PrintLaunch.main(",
                             0),
              0u)
        << real.err;
    EXPECT_EQ(real.err.substr(real.err.size() - launchFailed.size() - 1), launchFailed + "\n");
    const ChildResult standin =
        runDriver(dir, classPathConfig, {}, LAUNCHER_STANDIN_RUNTIME, {"STANDIN_FAIL=main-throws"});
    EXPECT_EQ(standin.exitCode, 1);
    EXPECT_EQ(standin.err, "Exception in thread \"main\" java.lang.IllegalStateException: boom\n"
                           "\tat T.main(T.java:1)\n" +
                               launchFailed + "\n");
}

// A JVM that crashes writes the head of its fatal-error report on standard
// output, not standard error, and ends the process by abort (SIGABRT: 134 as a
// shell counts it) from inside JLI_Launch.
TEST(LinuxRuntimeFailure, ACrashWritesItsReportOnStandardOutputAndAborts) {
    const test::TempDir dir;
    const std::string errorFile = dir.fsPath().string() + "/hs_err.log";
    const ChildResult real =
        runDriver(dir,
                  classPathConfigWithOption("-Xmx16m\njava-options=-XX:+CrashOnOutOfMemoryError\n"
                                            "java-options=-XX:ErrorFile=" +
                                            errorFile),
                  {"allocate"});
    EXPECT_EQ(real.exitCode, 134) << real.err;
    EXPECT_EQ(real.signal, SIGABRT);
    EXPECT_EQ(real.err.find(launchFailed), std::string::npos) << real.err;
    const std::string headline =
        "\n#\n# A fatal error has been detected by the Java Runtime Environment:\n#\n";
    EXPECT_NE(real.out.find(headline), std::string::npos) << real.out;
    EXPECT_EQ(real.err.find("# A fatal error"), std::string::npos) << real.err;
    const ChildResult standin =
        runDriver(dir, classPathConfig, {}, LAUNCHER_STANDIN_RUNTIME, {"STANDIN_FAIL=crash"});
    EXPECT_EQ(standin.exitCode, 134);
    EXPECT_EQ(standin.signal, SIGABRT);
    EXPECT_EQ(standin.err, "");
    EXPECT_NE(("\n" + standin.out).find(headline), std::string::npos) << standin.out;
}

// An application that writes its own error line and ends with System.exit(1)
// ends just as a refused start does, from inside JLI_Launch with 1: only its
// words tell the two apart.
TEST(LinuxRuntimeFailure, AnApplicationsOwnErrorLineEndsLikeARefusal) {
    const test::TempDir dir;
    const ChildResult result = runDriver(dir, classPathConfig, {"error", "exit=1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ERROR: the application failed\n");
}

TEST(LinuxJvmDriver, ExportsTheLauncherApiFromItsDynamicSymbolTable) {
    const test::TempDir dir;
    EXPECT_EQ(runChild(dir, {"--check-export"}).exitCode, 0);
}

// The stand-in Java launcher library in place of the real one: its result becomes
// the launch's, and with STANDIN_EXIT_PROCESS it ends the process as System.exit
// would.
TEST(LinuxJvmDriver, StandinResultAndProcessExit) {
    const test::TempDir dir;
    const std::string report = dir.fsPath().string() + "/report.txt";
    ChildResult result = runDriver(dir, classPathConfig, {}, LAUNCHER_STANDIN_RUNTIME,
                                   {"STANDIN_EXIT_CODE=3", "STANDIN_REPORT_FILE=" + report});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(") at Jvm::launch(): Failed to launch JVM"), std::string::npos)
        << result.err;
    EXPECT_NE(readFile(report).find("argv.0=" + test::hex(driverPath) + "\n"), std::string::npos)
        << readFile(report);
    result = runDriver(dir, classPathConfig, {}, LAUNCHER_STANDIN_RUNTIME,
                       {"STANDIN_EXIT_CODE=5", "STANDIN_EXIT_PROCESS=1"});
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_EQ(result.err, "");
}

} // namespace
