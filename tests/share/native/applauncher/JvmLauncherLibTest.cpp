// Tests of the start unit: building a block through a table, starting from a
// block, and the diagnostic lines switched by TARVIK_DEBUG.
#include "JvmLauncherLib.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "JvmLauncher.h"
#include "JvmTestSupport.h"
#include "LaunchBlock.h"
#include "PlatformConventions.h"
#include "ScopedResource.h"
#include "SysInfo.h"

namespace {

// A table that counts its calls and answers as a test sets it up.
struct FakeTable {
    // The table holds plain function pointers, which cannot carry state, so the fakes below keep
    // their counts and answers in one shared object of this type.
    int closeCalls = 0;
    int sizeCalls = 0;
    int initCalls = 0;
    LaunchDataHandle closed = nullptr;
    std::int32_t sizeResult = 0;
    std::int32_t initBufferSize = 0;
    bool initFails = false;
};
// Shared by the tests of this group. Each one assigns a new FakeTable before its calls, otherwise
// counts from an earlier test would carry over.
FakeTable fake;

void fakeClose(LaunchDataHandle handle) {
    ++fake.closeCalls;
    fake.closed = handle;
}
std::int32_t fakeSize(LaunchDataHandle) {
    ++fake.sizeCalls;
    return fake.sizeResult;
}
// Hands the buffer back as the block without writing to it. Tests using this table may compare and
// free the result, but must not read its fields.
JvmlLauncherData* fakeInit(LaunchDataHandle, void* buffer, std::int32_t bufferSize) {
    ++fake.initCalls;
    fake.initBufferSize = bufferSize;
    return fake.initFails ? nullptr : static_cast<JvmlLauncherData*>(buffer);
}
// The order is fixed by the table type: close, size, fill.
const JvmlLauncherApiTable fakeTable{fakeClose, fakeSize, fakeInit};

// The fakes only store or ignore the handle and do not look behind it, so the address of any
// object will do as long as it is not null.
int someData = 0;
LaunchDataHandle const someHandle = &someData;

TEST(BuildLaunchBuffer, NullHandleReturnsNullAndCallsNothing) {
    fake = FakeTable{};
    // A usable size is configured, so the null result can come only from the null handle.
    fake.sizeResult = 100;
    // The value -7 is a marker that no call here would produce. Finding it afterwards shows that
    // the size output was left untouched on failure.
    std::int32_t size = -7;
    EXPECT_EQ(buildLaunchBuffer(&fakeTable, nullptr, &size), nullptr);
    // The counters only go up, so a sum of 0 means that each of the three is 0.
    EXPECT_EQ(fake.closeCalls + fake.sizeCalls + fake.initCalls, 0);
    EXPECT_EQ(size, -7);
}

TEST(BuildLaunchBuffer, SizeBelowOneAllocatesNothingAndClosesTheHandle) {
    // Covers both the empty size and the error value. The fill must be skipped, but the handle
    // still has to be closed exactly once.
    for (std::int32_t result : {0, -1}) {
        fake = FakeTable{};
        fake.sizeResult = result;
        std::int32_t size = -7;
        EXPECT_EQ(buildLaunchBuffer(&fakeTable, someHandle, &size), nullptr);
        EXPECT_EQ(fake.initCalls, 0) << result;
        EXPECT_EQ(fake.closeCalls, 1) << result;
        EXPECT_EQ(fake.closed, someHandle) << result;
        EXPECT_EQ(size, -7) << result;
    }
}

TEST(BuildLaunchBuffer, FailedFillGivesNullAndClosesTheHandle) {
    fake = FakeTable{};
    fake.sizeResult = 48;
    fake.initFails = true;
    std::int32_t size = -7;
    EXPECT_EQ(buildLaunchBuffer(&fakeTable, someHandle, &size), nullptr);
    EXPECT_EQ(fake.initCalls, 1);
    // The fill step must be told the same number of bytes that the size step answered, here 48.
    EXPECT_EQ(fake.initBufferSize, 48);
    // buildLaunchBuffer takes over the handle: it is closed once after a failed fill too, so the
    // caller must not close it again.
    EXPECT_EQ(fake.closeCalls, 1);
    EXPECT_EQ(size, -7);
}

TEST(BuildLaunchBuffer, FilledBlockIsTheResultWithItsSize) {
    fake = FakeTable{};
    fake.sizeResult = 48;
    std::int32_t size = -7;
    JvmlLauncherData* block = buildLaunchBuffer(&fakeTable, someHandle, &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 48);
    EXPECT_EQ(fake.closeCalls, 1);
    // The block belongs to the caller and is released with std::free.
    std::free(block);
    fake = FakeTable{};
    fake.sizeResult = 48;
    // The size output is optional. With null in its place the block is still built.
    block = buildLaunchBuffer(&fakeTable, someHandle, nullptr);
    EXPECT_NE(block, nullptr);
    std::free(block);
}

TEST(BuildLaunchBuffer, ExportedTableBuildsTheBlockOfAJvm) {
    Jvm jvm;
    jvm.setLibraryPath(L"jli").appendArgument(L"app").addEnvironmentPair(L"N", L"v");
    std::int32_t size = 0;
    JvmlLauncherData* block = buildLaunchBuffer(jvmLauncherGetAPI(), jvm.makeLaunchData(), &size);
    ASSERT_NE(block, nullptr);
    // Environment texts take two bytes per unit where wchar_t has two bytes, and one byte per unit
    // elsewhere. The path and the arguments are narrow on both.
    constexpr std::int32_t envUnit = sizeof(wchar_t) == 2 ? 2 : 1;
    // After a fixed 40 come "jli" with its terminator (4), one argument pointer plus the closing
    // null (16), "app" (4), then for the name and the value one pointer (8) and two units each.
    // The total is 84 with one-byte units and 88 with two-byte units.
    EXPECT_EQ(size, 40 + 4 + 16 + 4 + 8 + 2 * envUnit + 8 + 2 * envUnit);
    EXPECT_STREQ(block->jliPath, "jli");
    EXPECT_EQ(block->argCount, 1);
    EXPECT_EQ(block->envCount, 1);
    std::free(block);
}

// What the entry point received in the last call.
struct Received {
    // The starting values differ from what the tests expect: counts and flags are -1, pointers
    // expected to be null start at address 1, and texts expected to be non-null start as null. A
    // parameter that was not recorded therefore fails its check.
    int calls = 0;
    int argCount = -1;
    char** argVector = nullptr;
    std::vector<std::string> args;
    int javaArgCount = -1;
    // Address 1 is only compared and must not be dereferenced.
    const char** javaArgs = reinterpret_cast<const char**>(1);
    int classPathCount = -1;
    const char** classPath = reinterpret_cast<const char**>(1);
    const char* fullVersion = nullptr;
    const char* dotVersion = nullptr;
    std::string programName;
    std::string launcherName;
    int javaArgsFlag = -1;
    int classPathWildcard = -1;
    int windowed = -1;
    int ergonomicsPolicy = -1;
    std::string variable;
};
// Assign a new Received before a start whose arguments are checked, because recordingLaunch
// appends to args and counts calls upwards.
Received received;
const WideString variableName = L"TARVIK_TEST_START_VARIABLE";

// The start routine gets this function as an untyped pointer, so the compiler cannot check the
// signature. Parameter types and order must match what startJvmFromBuffer calls, or the recorded
// values are meaningless.
int recordingLaunch(int argCount, char** argVector, int javaArgCount, const char** javaArgs,
                    int classPathCount, const char** classPath, const char* fullVersion,
                    const char* dotVersion, const char* programName, const char* launcherName,
                    unsigned char javaArgsFlag, unsigned char classPathWildcard,
                    unsigned char windowed, int ergonomicsPolicy) {
    ++received.calls;
    received.argCount = argCount;
    received.argVector = argVector;
    for (int i = 0; i < argCount; ++i) {
        // Argument pointers lie 8 bytes apart, so argument 2 is read at offset 16. The text is
        // copied into args and stays valid after the block is freed.
        received.args.push_back(reinterpret_cast<const char*>(
            test::addressAt(reinterpret_cast<const unsigned char*>(argVector), 8 * i)));
    }
    received.javaArgCount = javaArgCount;
    received.javaArgs = javaArgs;
    received.classPathCount = classPathCount;
    received.classPath = classPath;
    // Both version texts are kept as pointers, so a test can tell an empty text from null. The two
    // names below are copied into strings, which requires them to be non-null.
    received.fullVersion = fullVersion;
    received.dotVersion = dotVersion;
    received.programName = programName;
    received.launcherName = launcherName;
    received.javaArgsFlag = javaArgsFlag;
    received.classPathWildcard = classPathWildcard;
    received.windowed = windowed;
    received.ergonomicsPolicy = ergonomicsPolicy;
    // Reading the variable inside the call shows what a JVM would see at this moment, not merely
    // what is set once the start has returned.
    received.variable = tstrings::encodeUtf8(SysInfo::envVariableOrDefault(variableName, L"unset"));
    // An arbitrary non-zero result, so a caller that returned a fixed 0 or 1 would be noticed.
    return 42;
}

using Block = ScopedHeapBlock<JvmlLauncherData>;

// Builds the block through the exported table and hands its ownership to the returned object.
// Recorded pointers such as argVector point into the block, so the caller must keep it while
// comparing them.
Block blockOf(const Jvm& jvm) {
    return Block(buildLaunchBuffer(jvmLauncherGetAPI(), jvm.makeLaunchData(), nullptr));
}

TEST(StartJvmFromBuffer, CallsTheEntryWithTheFourteenParametersAndItsResult) {
    test::EnvGuard env;
    env.unset(variableName);
    Jvm jvm;
    jvm.setLibraryPath(L"jli")
        .appendArgument(L"app")
        .appendArgument(L"-jar")
        .appendArgument(L"x y.jar")
        .addEnvironmentPair(variableName, L"value \u00e4");
    const Block block = blockOf(jvm);
    ASSERT_TRUE(block);
    received = Received{};
    EXPECT_EQ(startJvmFromBuffer(block.get(), reinterpret_cast<void*>(&recordingLaunch)), 42);
    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.argCount, 3);
    // The same address is expected: the entry point gets the vector inside the block, not a copy.
    EXPECT_EQ(received.argVector, block.get()->argList);
    EXPECT_EQ(received.args, (std::vector<std::string>{"app", "-jar", "x y.jar"}));
    // Three arguments take offsets 0, 8 and 16, so offset 24 is the slot after the last one and
    // must be null.
    EXPECT_EQ(test::addressAt(reinterpret_cast<const unsigned char*>(received.argVector), 24),
              nullptr);
    EXPECT_EQ(received.javaArgCount, 0);
    EXPECT_EQ(received.javaArgs, nullptr);
    EXPECT_EQ(received.classPathCount, 0);
    EXPECT_EQ(received.classPath, nullptr);
    // The null check comes first and is fatal, so the text comparison after it works on a real
    // pointer.
    ASSERT_NE(received.fullVersion, nullptr);
    EXPECT_STREQ(received.fullVersion, "");
    ASSERT_NE(received.dotVersion, nullptr);
    EXPECT_STREQ(received.dotVersion, "");
    EXPECT_EQ(received.programName, "java");
    EXPECT_EQ(received.launcherName, "java");
    EXPECT_EQ(received.javaArgsFlag, 0);
    EXPECT_EQ(received.classPathWildcard, 0);
    EXPECT_EQ(received.windowed, 0);
    EXPECT_EQ(received.ergonomicsPolicy, 0);
    // The pair was set before the call.
    EXPECT_EQ(received.variable, "value \xC3\xA4");
}

TEST(StartJvmFromBuffer, AVariableThatCannotBeSetDoesNotStopTheStart) {
    test::EnvGuard env;
    env.unset(variableName);
    test::RuntimeEnvGuard debug("TARVIK_DEBUG");
    debug.set("true");
    Jvm jvm;
    // No system accepts an empty variable name.
    jvm.setLibraryPath(L"jli").appendArgument(L"app").addEnvironmentPair(L"", L"x");
    jvm.addEnvironmentPair(variableName, L"second");
    const Block block = blockOf(jvm);
    ASSERT_TRUE(block);
    received = Received{};
    // Capturing starts after the block is built, so the output holds only what the start itself
    // writes.
    testing::internal::CaptureStderr();
    EXPECT_EQ(startJvmFromBuffer(block.get(), reinterpret_cast<void*>(&recordingLaunch)), 42);
    const std::string output = testing::internal::GetCapturedStderr();
    // The number is the zero-based index of the pair: the empty name is pair 0. The start reports
    // it, goes on to pair 1 and still calls the entry point.
    EXPECT_NE(output.find(": SetEnvironmentVariable(0) failed\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("SetEnvironmentVariable(1)"), std::string::npos) << output;
    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.variable, "second");
}

// The lines of the output, each split into the "FILE:LINE: " prefix's file and
// the rest; a line without that prefix gives an empty file.
std::vector<std::pair<std::string, std::string>> splitLines(const std::string& output) {
    std::vector<std::pair<std::string, std::string>> lines;
    size_t start = 0;
    // Only text that ends in a newline counts as a line, so an unfinished last line is not
    // returned.
    for (size_t end = output.find('\n'); end != std::string::npos;
         start = end + 1, end = output.find('\n', start)) {
        const std::string line = output.substr(start, end - start);
        const size_t colon = line.find(':');
        // Without a colon this sum wraps round to 0. The loop and the condition below both test
        // for npos first, so the value is not used in that case.
        size_t digitsEnd = colon + 1;
        while (colon != std::string::npos && digitsEnd < line.size() &&
               std::isdigit(static_cast<unsigned char>(line[digitsEnd]))) {
            ++digitsEnd;
        }
        // A prefix needs a colon, at least one digit and then ": ". For "a.cpp:12: x" the colon is
        // at 5 and digitsEnd stops at 8, giving "a.cpp" and "x". For "a.cpp: x" no digit follows
        // the colon, so the whole line goes under an empty file.
        if (colon == std::string::npos || digitsEnd == colon + 1 ||
            line.compare(digitsEnd, 2, ": ") != 0) {
            lines.emplace_back("", line);
        } else {
            lines.emplace_back(line.substr(0, colon), line.substr(digitsEnd + 2));
        }
    }
    return lines;
}

TEST(StartJvmFromBuffer, DebugLinesNameThePathEveryArgumentAndEveryPair) {
    test::EnvGuard env;
    env.unset(variableName);
    test::RuntimeEnvGuard debug("TARVIK_DEBUG");
    debug.set("true");
    Jvm jvm;
    jvm.setLibraryPath(L"/rt/lib/libjli.so")
        .appendArgument(L"app")
        .appendArgument(L"-Dx=1")
        .addEnvironmentPair(variableName, L"C:\\a;\u00e4");
    const Block block = blockOf(jvm);
    ASSERT_TRUE(block);
    testing::internal::CaptureStderr();
    startJvmFromBuffer(block.get(), reinterpret_cast<void*>(&recordingLaunch));
    const std::string output = testing::internal::GetCapturedStderr();
    // The order is part of the expectation: path, arguments by index, then pairs. Comparing the
    // whole list also catches an extra line, while the line numbers have already been dropped by
    // splitLines.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"JvmLauncherLib.cpp", "jli lib: [/rt/lib/libjli.so]"},
        {"JvmLauncherLib.cpp", "jli arg[0]: [app]"},
        {"JvmLauncherLib.cpp", "jli arg[1]: [-Dx=1]"},
        {"JvmLauncherLib.cpp",
         "env var[0]: " + tstrings::encodeUtf8(variableName) + "=[C:\\a;\xC3\xA4]"},
    };
    EXPECT_EQ(splitLines(output), expected) << output;
}

TEST(DebugPrint, WritesOnlyWhenTheSwitchIsExactlyTrue) {
    // On Windows the C runtime drops a variable set to the empty text, so "" is
    // the unset case there.
    for (const char* value : {"TRUE", "1", "", "true ", " true", "yes"}) {
        // The guard lives for one round, so each value starts from the restored variable.
        test::RuntimeEnvGuard debug("TARVIK_DEBUG");
        debug.set(value);
        testing::internal::CaptureStderr();
        debugPrint(__FILE__, 12, "text %d", 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "[" << value << "]";
    }
    test::RuntimeEnvGuard debug("TARVIK_DEBUG");
    debug.unset();
    testing::internal::CaptureStderr();
    debugPrint(__FILE__, 12, "text %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The same process has just printed nothing with the variable unset. Output now shows that the
    // switch is read again for later calls and not remembered from the first.
    debug.set("true");
    testing::internal::CaptureStderr();
    debugPrint(__FILE__, 12, "text %d [%s]", 1, "two");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JvmLauncherLibTest.cpp:12: text 1 [two]\n");
}

TEST(DebugPrint, PrefixHasTheTextAfterTheLastSeparatorOfEitherKind) {
    // The paths mix both separators, and the last one decides whichever kind it is. The colon of a
    // drive letter plays no part, a path without separators is kept whole, and one that ends in a
    // separator leaves an empty name before the line number.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\src/share\\native/JvmLauncherLib.cpp", "JvmLauncherLib.cpp:7: m\n"},
        {"/src/share\\native\\Start.cpp", "Start.cpp:7: m\n"},
        {"a\\b/c.cpp", "c.cpp:7: m\n"},
        {"plain.cpp", "plain.cpp:7: m\n"},
        {"dir/", ":7: m\n"},
    };
    test::RuntimeEnvGuard debug("TARVIK_DEBUG");
    debug.set("true");
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        debugPrint(c.first, 7, "m");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.second) << c.first;
    }
}

} // namespace
