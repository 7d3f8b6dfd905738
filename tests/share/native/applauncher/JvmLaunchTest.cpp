// Tests of the in-process start against the stand-in Java launcher library: what
// JLI_Launch receives, its result, and the library references around the call.
#include "JvmLauncher.h"

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "JvmTestSupport.h"
#include "LogCapture.h"
#include "TestFiles.h"

namespace {

// launch() is expected to set pairName, and SetUp clears it first, so finding it set afterwards
// shows that the start routine ran. otherName is not part of the description. It is set beforehand
// to show that variables outside the description still reach the entry point.
const WideString pairName = L"TARVIK_TEST_LAUNCH_PAIR";
const WideString otherName = L"TARVIK_TEST_LAUNCH_OTHER";

// Points the stand-in at a report file in a fresh directory and restores every
// variable a launch touches.
class StandinLaunch : public testing::Test {
protected:
    void SetUp() override {
        reportFile = FileUtils::joinPath(dir.path(), L"report.txt");
        env.set(L"STANDIN_REPORT_FILE", reportFile);
        env.set(L"STANDIN_REPORT_VARS",
                tstrings::decodeUtf8(tstrings::encodeUtf8(pairName) + ";" +
                                     tstrings::encodeUtf8(otherName) + ";TARVIK_TEST_UNSET"));
        env.unset(L"STANDIN_EXIT_CODE");
        env.unset(L"STANDIN_EXIT_PROCESS");
        env.unset(L"TARVIK_TEST_UNSET");
        env.unset(pairName);
        env.set(otherName, L"kept");
    }

    // Reads the file again on each call, so it must be called after the launch. The tests take an
    // empty map to mean that the entry point did not run.
    std::map<std::string, std::string> report() const {
        return test::readStandinReport(reportFile);
    }

    // Fills the fixture's own jvm and returns a reference to it. The calls append, so using this
    // twice in one test would double the arguments and the pair. The empty fifth argument checks
    // that an empty text keeps its place in the vector, at index 4.
    Jvm& standinJvm() {
        jvm.setLibraryPath(test::standinJli())
            .appendArgument(L"C:\\Apps\\Hello\\Hello.exe")
            .appendArgument(L"-classpath")
            .appendArgument(L"a.jar;b.jar")
            .appendArgument(L"-Dtarvik.app-path=x y")
            .appendArgument(L"")
            .appendArgument(L"hello.Main")
            .addEnvironmentPair(pairName, L"C:\\a;\u00e4");
        return jvm;
    }

    // Members are destroyed in reverse order, so env puts the variables back before dir, declared
    // first, goes away.
    test::TempDir dir;
    test::EnvGuard env;
    WideString reportFile;
    Jvm jvm;
};

// Turns the outcome of a launch into text. A launch that returns normally gives "nothing raised",
// which then fails the caller's comparison with a readable message. Errors not derived from
// JpErrorBase pass through to the test framework.
std::string plainMessageOf(const Jvm& jvm) {
    try {
        jvm.launch();
    } catch (const JpErrorBase& error) {
        return error.plainMessage();
    }
    return "nothing raised";
}

TEST_F(StandinLaunch, EntryPointReceivesTheArgumentsParametersAndPairs) {
    standinJvm().launch();
    const std::map<std::string, std::string> r = report();
    // This must be fatal, because at() below throws for a key that an empty map does not have.
    ASSERT_FALSE(r.empty()) << "the stand-in wrote no report";
    EXPECT_EQ(r.at("argc"), "6");
    const StringArray& args = jvm.arguments();
    // Compares each argument in its narrow encoding. The literal checks of argv.0 and argv.4 below
    // do not depend on jvm.arguments(), so they would also catch a description that was filled
    // wrongly.
    for (size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(r.at("argv." + std::to_string(i)), test::hex(tstrings::encodeAnsi(args[i]))) << i;
    }
    EXPECT_EQ(r.at("argv.0"), test::hex("C:\\Apps\\Hello\\Hello.exe"));
    EXPECT_EQ(r.at("argv.4"), "");
    // The slot after the last argument, index 6 here, must hold a null pointer in addition to the
    // count in argc.
    EXPECT_EQ(r.at("argv.end"), "null");
    EXPECT_EQ(r.at("jargc"), "0");
    EXPECT_EQ(r.at("jargv"), "null");
    EXPECT_EQ(r.at("appclassc"), "0");
    EXPECT_EQ(r.at("appclassv"), "null");
    EXPECT_EQ(r.at("fullversion"), "") << "an empty text, not null";
    EXPECT_EQ(r.at("dotversion"), "") << "an empty text, not null";
    EXPECT_EQ(r.at("pname"), test::hex("java"));
    EXPECT_EQ(r.at("lname"), test::hex("java"));
    EXPECT_EQ(r.at("javaargs"), "0");
    EXPECT_EQ(r.at("cpwildcard"), "0");
    EXPECT_EQ(r.at("javaw"), "0");
    EXPECT_EQ(r.at("ergo"), "0");
    EXPECT_EQ(r.at("env." + tstrings::encodeUtf8(pairName)), test::hex("C:\\a;\xC3\xA4"));
    EXPECT_EQ(r.at("env." + tstrings::encodeUtf8(otherName)), test::hex("kept"));
    EXPECT_EQ(r.at("env.TARVIK_TEST_UNSET"), "unset");
    // In this process, in its current directory.
    EXPECT_EQ(r.at("pid"), std::to_string(test::currentProcessId()));
    EXPECT_EQ(r.at("cwd"), test::hex(tstrings::encodeUtf8(test::currentDirectory())));
}

TEST_F(StandinLaunch, ArgumentsReachTheEntryPointInTheNarrowEncoding) {
    jvm.setLibraryPath(test::standinJli())
        .appendArgument(L"app")
        .appendArgument(L"-Dname=J\u00fcrgen");
    jvm.launch();
    EXPECT_EQ(report().at("argv.1"), test::hex(tstrings::encodeAnsi(L"-Dname=J\u00fcrgen")));
}

TEST_F(StandinLaunch, ZeroResultReturnsAndReleasesTheLibrary) {
    standinJvm();
    // Capturing starts after the description is filled, so the first and last traces checked below
    // come from launch() alone.
    test::LogCapture log;
    jvm.launch();
    EXPECT_FALSE(report().empty());
    // The library must be gone from the process once launch() returns, so a reference left behind
    // would fail here.
    EXPECT_FALSE(test::isLibraryLoaded(test::standinJli()));
    // The block is built (and traced) before the library is named.
    const std::vector<WideString> traces = log.messages(L"TRACE");
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back(), L"JVM library: \"" + test::standinJli() + L"\"");
    // rfind with start position 0 can match only at index 0, which makes it a starts-with check.
    // The rest of the line is left open.
    EXPECT_EQ(traces.front().rfind(L"Need ", 0), 0u) << traces.front();
}

TEST_F(StandinLaunch, NonZeroResultRaisesFailedToLaunchAndReleasesTheLibrary) {
    env.set(L"STANDIN_EXIT_CODE", L"1");
    standinJvm();
    try {
        jvm.launch();
        // FAIL() records the failure and returns from the test. It throws nothing here, so the
        // handler below cannot swallow it.
        FAIL() << "nothing raised";
    } catch (const JpError<std::runtime_error>& error) {
        EXPECT_STREQ(error.plainMessage(), "Failed to launch JVM");
        const std::string text = error.what();
        // what() carries the source position in front of the plain message. The line number
        // between "(" and ")" is not compared, so moving code in that source does not break the
        // test.
        EXPECT_EQ(text.rfind("JvmLauncherLib.cpp(", 0), 0u) << text;
        EXPECT_NE(text.find(") at Jvm::launch(): Failed to launch JVM"), std::string::npos) << text;
    }
    EXPECT_FALSE(report().empty()) << "the entry point ran";
    // The reference to the library must also be released when launch() leaves through an
    // exception.
    EXPECT_FALSE(test::isLibraryLoaded(test::standinJli()));
}

TEST_F(StandinLaunch, LaunchLeavesTheDescriptionUnchanged) {
    standinJvm();
    // This is a copy taken before the launch. A reference could change along with the description
    // and hide a difference.
    const StringArray before = jvm.arguments();
    jvm.launch();
    EXPECT_EQ(jvm.arguments(), before);
    EXPECT_EQ(jvm.libraryPath(), test::standinJli());
    EXPECT_EQ(jvm.environmentNames(), StringArray{pairName});
}

TEST_F(StandinLaunch, MissingEntryPointRaisesTheLookupErrorBeforeAnythingRuns) {
    // This library loads but has no JLI_Launch, so the failure comes from the lookup and not from
    // loading.
    jvm.setLibraryPath(test::standinNoEntryJli())
        .appendArgument(L"app")
        .addEnvironmentPair(pairName, L"set");
    const std::string message = plainMessageOf(jvm);
    const std::string expected = test::functionLookupCall() + "(" +
                                 tstrings::encodeUtf8(test::standinNoEntryJli()) +
                                 ", JLI_Launch) failed";
    // Only the beginning is compared, so whatever follows "failed" does not matter to the test.
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
    // SetUp cleared the variable and the description would set it. Its absence shows that the
    // lookup failed before any pair was applied.
    EXPECT_FALSE(SysInfo::hasEnvVariable(pairName)) << "the start routine ran";
    EXPECT_FALSE(test::isLibraryLoaded(test::standinNoEntryJli()));
}

TEST_F(StandinLaunch, MissingLibraryRaisesTheLoadError) {
    // The directory is fresh and nothing is written under this name, so loading must fail.
    const WideString missing = FileUtils::joinPath(dir.path(), L"no-jli");
    jvm.setLibraryPath(missing).appendArgument(L"app");
    const std::string message = plainMessageOf(jvm);
    EXPECT_EQ(message.rfind(
                  test::libraryLoadCall() + "(" + tstrings::encodeUtf8(missing) + ") failed", 0),
              0u)
        << message;
}

// A table that never yields a block: its size function fails.
void closeThroughExportedTable(LaunchDataHandle handle) {
    // Closing goes to the exported table's own function, so a handle made by the real launch code
    // is still closed by its counterpart while size and fill are replaced.
    jvmLauncherGetAPI()->closeHandle(handle);
}
// A size below one means that there is no block, so buildLaunchBuffer gives null without asking
// for a fill.
std::int32_t failingSize(LaunchDataHandle) {
    return -1;
}
// Completes the table. With failingSize beside it the fill step is not reached, and if it were,
// null would still mean that no block was built.
JvmlLauncherData* noFill(LaunchDataHandle, void*, std::int32_t) {
    return nullptr;
}

TEST_F(StandinLaunch, NoBlockRaisesAndNeverLoadsOrStarts) {
    const JvmlLauncherApiTable failing{closeThroughExportedTable, failingSize, noFill};
    standinJvm();
    try {
        jvm.launch(failing);
        FAIL() << "nothing raised";
    } catch (const JpError<std::runtime_error>& error) {
        // The message names the library although the launch does not get as far as loading it.
        EXPECT_EQ(std::string(error.plainMessage()), "Failed to build the JVM launch data for " +
                                                         tstrings::encodeUtf8(test::standinJli()));
    }
    // Neither trace of a start may exist: no report from the entry point and no variable from the
    // pairs.
    EXPECT_TRUE(report().empty()) << "the entry point ran";
    EXPECT_FALSE(SysInfo::hasEnvVariable(pairName)) << "the start routine ran";
}

} // namespace
