// WinForeignPe.h - the head of a PE file for another processor, and the name of
// the processor the tests run on, for the tests of a runtime built for another
// processor (only Win32 specific code).
#pragma once

#include <string>

namespace test {

// The MS-DOS header that points to the PE signature and the machine field behind
// it, in `size` bytes. The loader refuses it as it refuses a whole library for
// another processor, with ERROR_BAD_EXE_FORMAT.
inline std::string peHeadFor(unsigned short machine, size_t size = 1024) {
    std::string bytes(size, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3c] = 0x40;
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    bytes[0x44] = static_cast<char>(machine & 0xff);
    bytes[0x45] = static_cast<char>(machine >> 8);
    return bytes;
}

// The processor of this build, as the failure box names it.
#if defined(__aarch64__) || defined(_M_ARM64)
constexpr const wchar_t* ownProcessor = L"ARM64";
#else
constexpr const wchar_t* ownProcessor = L"x64";
#endif

} // namespace test
