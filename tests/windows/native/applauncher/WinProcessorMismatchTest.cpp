// Tests of telling a library for another processor from its PE header, on the
// loader's ERROR_BAD_EXE_FORMAT.
#include "ProcessorMismatch.h"

#include <gtest/gtest.h>

#include "JvmTestSupport.h"
#include "TestFiles.h"
#include "WinForeignPe.h"
#include "WinHeaders.h"

namespace {

// These tests feed processorMismatchOf a library file together with the error codes of a failed
// load, and check when it names a processor. It must answer only if the codes hold the bad-format
// error and the file has a PE header for another processor; otherwise it returns nothing. The
// bad-format code stands second here, so looking at the first code alone would fail the tests.
const std::vector<SysError::ErrorCode> badFormat{ERROR_ENVVAR_NOT_FOUND, ERROR_BAD_EXE_FORMAT};

TEST(WinProcessorMismatch, ALibraryForAnotherProcessorIsNamedBesideThisOne) {
    const test::TempDir dir;
    const struct {
        unsigned short machine;
        const wchar_t* name;
    } cases[] = {{0x8664, L"x64"}, {0xaa64, L"ARM64"}, {0x014c, L"x86"}, {0x01c4, L"32-bit ARM"}};
    for (const auto& c : cases) {
        const WideString library =
            dir.write(WideString(c.name) + L".dll", test::peHeadFor(c.machine, 512));
        const std::optional<ProcessorMismatch> mismatch = processorMismatchOf(library, badFormat);
        // One row matches the processor this test was built for, and there no mismatch may be
        // reported.
        if (WideString(c.name) == test::ownProcessor) {
            EXPECT_FALSE(mismatch) << tstrings::encodeUtf8(c.name);
            continue;
        }
        ASSERT_TRUE(mismatch) << tstrings::encodeUtf8(c.name);
        EXPECT_EQ(mismatch->library, c.name);
        EXPECT_EQ(mismatch->launcher, test::ownProcessor);
        // Only the loader's word for a foreign library makes the file's header count.
        EXPECT_FALSE(processorMismatchOf(library, {ERROR_MOD_NOT_FOUND}));
    }
}

TEST(WinProcessorMismatch, ALibraryOfThisProcessorOrNoPeFileIsNone) {
    const test::TempDir dir;
    EXPECT_FALSE(processorMismatchOf(test::standinJli(), badFormat));
    // The two signature letters alone must not pass for a PE header.
    EXPECT_FALSE(processorMismatchOf(dir.write(L"text.dll", "MZ but nothing more"), badFormat));
    EXPECT_FALSE(processorMismatchOf(dir.path() + L"\\missing.dll", badFormat));
}

} // namespace
