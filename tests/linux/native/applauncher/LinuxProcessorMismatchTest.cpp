// Tests of telling a library for another processor from its ELF header.
#include "ProcessorMismatch.h"

#include <elf.h>

#include <gtest/gtest.h>

#include "JvmTestSupport.h"
#include "TestFiles.h"

namespace {

// Builds small ELF headers and checks which processor names processorMismatchOf() reports for
// them. The header is 64 bytes, all zero but for the magic, the class, the byte order and the
// machine number. The tests write such headers to a temporary directory and expect a mismatch only
// where the machine differs from the one they were built for.
std::string elfHead(unsigned char elfClass, unsigned short machine) {
    std::string bytes(64, '\0');
    bytes.replace(0, 4, ELFMAG);
    bytes[EI_CLASS] = static_cast<char>(elfClass);
    bytes[EI_DATA] = ELFDATA2LSB;
    // The machine field takes bytes 18 and 19, low byte first to agree with ELFDATA2LSB:
    // EM_AARCH64 is 183, stored as B7 00.
    bytes[18] = static_cast<char>(machine & 0xff);
    bytes[19] = static_cast<char>(machine >> 8);
    return bytes;
}

#if defined(__x86_64__)
// A build for a processor other than these two has no "own" and does not compile, so a new one
// needs its name here and a row in the table below.
const wchar_t* const own = L"x86-64";
#elif defined(__aarch64__)
const wchar_t* const own = L"AArch64";
#endif

TEST(LinuxProcessorMismatch, ALibraryForAnotherProcessorIsNamedBesideThisOne) {
    const test::TempDir dir;
    const struct {
        unsigned char elfClass;
        unsigned short machine;
        const wchar_t* name;
    } cases[] = {{ELFCLASS64, EM_X86_64, L"x86-64"},
                 {ELFCLASS64, EM_AARCH64, L"AArch64"},
                 {ELFCLASS32, EM_386, L"x86"},
                 {ELFCLASS32, EM_ARM, L"32-bit ARM"}};
    for (const auto& c : cases) {
        const WideString library =
            dir.write(WideString(L"lib-") + c.name + L".so", elfHead(c.elfClass, c.machine));
        const std::optional<ProcessorMismatch> mismatch = processorMismatchOf(library, {2});
        if (WideString(c.name) == own) {
            // One row names the building processor on either build, which leaves three rows to
            // give a mismatch.
            EXPECT_FALSE(mismatch) << tstrings::encodeUtf8(c.name);
            continue;
        }
        // Must stop the test here, since the next lines read through the optional.
        ASSERT_TRUE(mismatch) << tstrings::encodeUtf8(c.name);
        EXPECT_EQ(mismatch->library, c.name);
        EXPECT_EQ(mismatch->launcher, own);
    }
}

TEST(LinuxProcessorMismatch, ALibraryOfThisProcessorOrNoElfFileIsNone) {
    const test::TempDir dir;
    EXPECT_FALSE(processorMismatchOf(test::standinJli(), {}));
    // A file without the ELF magic and a path with no file both give an empty result rather than
    // an error.
    EXPECT_FALSE(processorMismatchOf(dir.write(L"text.so", "not a library"), {}));
    EXPECT_FALSE(processorMismatchOf(dir.path() + L"/missing.so", {}));
}

} // namespace
