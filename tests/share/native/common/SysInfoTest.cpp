// Tests of the process queries: environment, arguments and paths.
#include "SysInfo.h"

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "LogCapture.h"

namespace {

const WideString variable = L"TARVIK_TEST_SYSINFO_VALUE";

TEST(SysInfo, ReadsValuesShorterAndLongerThanTheFirstBuffer) {
    // Windows holds values of up to 32767 units.
    for (size_t length : {1, 9, 10, 11, 300, 32000}) {
        // Each length gets a guard of its own, which lives for one round of the loop.
        test::EnvGuard env;
        // The different last character shows whether the end of the value arrived: a value cut
        // short would lack the "!". For length 1 the value is the "!" alone.
        const WideString value = WideString(length - 1, L'v') + L'!';
        env.set(variable, value);
        EXPECT_TRUE(SysInfo::hasEnvVariable(variable));
        // Comparing inside EXPECT_TRUE keeps values of up to 32000 characters out of a failure
        // message, which then gives only the length.
        EXPECT_TRUE(SysInfo::envVariable(variable) == value) << length;
        EXPECT_TRUE(SysInfo::envVariableOrDefault(variable, L"fallback") == value) << length;
    }
}

// A variable set to nothing differs from an unset one, so the fallback must not replace the empty
// value. The two are easy to confuse on Windows, where GetEnvironmentVariable returns 0 for both.
TEST(SysInfo, EmptyValueIsSetAndEmpty) {
    test::EnvGuard env;
    env.set(variable, L"");
    EXPECT_TRUE(SysInfo::hasEnvVariable(variable));
    EXPECT_EQ(SysInfo::envVariable(variable), L"");
    EXPECT_EQ(SysInfo::envVariableOrDefault(variable, L"fallback"), L"");
}

TEST(SysInfo, UnsetVariableRaisesOrGivesTheFallback) {
    test::EnvGuard env;
    env.unset(variable);
    EXPECT_FALSE(SysInfo::hasEnvVariable(variable));
    EXPECT_EQ(SysInfo::envVariableOrDefault(variable, L"fallback"), L"fallback");
    try {
        SysInfo::envVariable(variable);
        FAIL() << "nothing raised";
    } catch (const JpErrorBase& error) {
        const std::string message = error.plainMessage();
        // The error names the variable in parentheses and gives the reason. The text before the
        // parenthesis is left open, as the message is only searched for this part.
        const std::string expected =
            "(" + tstrings::encodeUtf8(variable) + ") failed. Variable not set";
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
}

TEST(SysInfo, NonAsciiValuesRoundTrip) {
    test::EnvGuard env;
    env.set(variable, L"C:\\Users\\J\u00fcrgen;x");
    EXPECT_EQ(SysInfo::envVariable(variable), L"C:\\Users\\J\u00fcrgen;x");
}

TEST(SysInfo, CommandArgsWithAndWithoutTheProgramName) {
    const StringArray all = SysInfo::getCommandArgs(SysInfo::KeepProgramName);
    const StringArray rest = SysInfo::getCommandArgs(SysInfo::DropProgramName);
    // The later lines read all[0] and step past all.begin(), which needs at least one argument.
    // Dropping the program name shifts the rest by one, so rest[0] must equal all[1].
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.size(), rest.size() + 1);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + 1));
    EXPECT_NE(FileUtils::lastComponent(all[0]).find(L"launcher_tests"), WideString::npos) << all[0];
}

TEST(SysInfo, ExecutableAndModulePathsNameTheTestProgram) {
    const WideString executable = SysInfo::executablePath();
    EXPECT_TRUE(FileUtils::pathExists(executable)) << executable;
    // An executable path that is already absolute comes back from toAbsolutePath unchanged.
    EXPECT_EQ(FileUtils::toAbsolutePath(executable), executable);
    // Only the file names are compared, so the two paths may spell their directories differently.
    EXPECT_EQ(FileUtils::lastComponent(SysInfo::currentModulePath()),
              FileUtils::lastComponent(executable));
    EXPECT_NE(SysInfo::getCurrentModuleHandle(), nullptr);
}

// The launcher's code is linked into the test program, so the module that holds
// one of its functions is the launcher's module. An address on the stack lies in
// no module.
TEST(SysInfo, ModuleOfAnAddressIsTheModuleThatHoldsIt) {
    test::LogCapture capture;
    SysInfo::ModuleHandle module = nullptr;
    const void* function = reinterpret_cast<const void*>(&SysInfo::getCurrentModuleHandle);
    ASSERT_TRUE(SysInfo::moduleOfAddress(function, module));
    EXPECT_EQ(module, SysInfo::getCurrentModuleHandle());
    // Checked before the failing lookup below, so that the single warning counted later can only
    // come from that one.
    EXPECT_TRUE(capture.records().empty());

    const int onTheStack = 0;
    // The address of a local variable serves as a marker that is neither null nor a module's
    // handle. A failed lookup that wrote to its output would therefore be noticed.
    SysInfo::ModuleHandle untouched = &module;
    EXPECT_FALSE(SysInfo::moduleOfAddress(&onTheStack, untouched));
    EXPECT_EQ(untouched, &module);
    const std::vector<WideString> warnings = capture.messages(L"WARNING");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L") failed for "), WideString::npos) << warnings[0];
}

} // namespace
