// Tests of the Linux process queries and of SysError for real failures.
#include "LinuxSysInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "LinuxTstrings.h"

namespace {

TEST(LinuxSysInfo, EnvironmentNamesAreCaseSensitive) {
    test::EnvGuard env;
    env.set(L"Tarvik_Test_Case", L"value");
    // Clears the upper-case spelling, so that a value inherited from the test's own environment
    // cannot answer for the mixed-case name set above.
    env.unset(L"TARVIK_TEST_CASE");
    EXPECT_FALSE(SysInfo::hasEnvVariable(L"TARVIK_TEST_CASE"));
}

TEST(LinuxSysInfo, RecordedArgumentsSurviveByteForByte) {
    char program[] = "launcher";
    char plain[] = "a b";
    char invalid[] = "x\xFFy";
    char empty[] = "";
    // Laid out as main gets it: four arguments, then a null pointer that the count of 4 leaves
    // out.
    char* argv[] = {program, plain, invalid, empty, nullptr};
    SysInfo::recordCommandArgs(4, argv);
    const StringArray args = SysInfo::getCommandArgs(SysInfo::DropProgramName);
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], L"a b");
    // The byte 0xFF cannot occur in UTF-8, so the argument is compared after encoding it back to
    // bytes; its wide form is left open.
    EXPECT_EQ(tstrings::encodeAnsi(args[1]), "x\xFFy");
    EXPECT_EQ(args[2], L"");
}

TEST(LinuxSysInfo, ExecutablePathIsTheRunningProgramOnEveryCall) {
    char link[4096] = {};
    // readlink writes no terminating NUL. The zeroed buffer and the one byte held back keep the
    // text terminated at any length.
    ASSERT_GT(readlink("/proc/self/exe", link, sizeof(link) - 1), 0);
    EXPECT_EQ(SysInfo::executablePath(), tstrings::decodeLocale(link));
    EXPECT_EQ(SysInfo::executablePath(), SysInfo::executablePath());
}

TEST(LinuxSysError, FailedOpenCarriesErrnoAndStrerror) {
    try {
        if (open("/no/such/file-for-test", O_RDONLY) < 0) {
            JP_THROW_SYS_ERROR(open, L"open(/no/such/file-for-test) failed");
        }
        // Reached only when open succeeds, since the macro above throws.
        FAIL() << "the file opened";
    } catch (const JpError<SysError>& error) {
        EXPECT_STREQ(error.plainMessage(), "open(/no/such/file-for-test) failed. System error "
                                           "[2](system error 2 (No such file or directory))");
        EXPECT_EQ(error.code(), static_cast<SysError::ErrorCode>(ENOENT));
    }
}

} // namespace

namespace {

TEST(LinuxTstrings, LocaleTextKeepsNonAsciiAndUndecodableBytes) {
    const std::string bytes = "J\xC3\xBCrgen \xE2\x82\xAC \xFF!";
    const WideString text = tstrings::decodeLocale(bytes);
    // Seven bytes give six units: C3 BC is the single character U+00FC.
    EXPECT_EQ(text.substr(0, 6), L"J\u00fcrgen");
    EXPECT_EQ(tstrings::encodeAnsi(text), bytes);
}

TEST(LinuxTstrings, AsciiLocaleTextKeepsEveryUnitIncludingNul) {
    std::string bytes;
    // Built byte by byte because the first one is NUL, which would end a C string; the result
    // holds the 128 values 0 to 127.
    for (int byte = 0; byte < 0x80; ++byte) {
        bytes.push_back(static_cast<char>(byte));
    }
    const WideString text = tstrings::decodeLocale(bytes);
    ASSERT_EQ(text.size(), bytes.size());
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(text[i]), i);
    }
    EXPECT_EQ(tstrings::encodeAnsi(text), bytes);
}

} // namespace
