// WinProcessorMismatch.cpp - the machine field of a PE file against the
// launcher's own (only Win32 specific code).
#include "ProcessorMismatch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "WinHeaders.h"
#include "WinScopedHandle.h"

namespace {

constexpr std::uint16_t machineX86 = 0x014c;
constexpr std::uint16_t machineX64 = 0x8664;
constexpr std::uint16_t machineArm = 0x01c4;
constexpr std::uint16_t machineArm64 = 0xaa64;

#if defined(__aarch64__) || defined(_M_ARM64)
// This is the processor the launcher was compiled for, not the one of the machine it runs on: an
// x64 build under emulation still loads only x64 libraries.
constexpr std::uint16_t ownMachine = machineArm64;
#elif defined(__x86_64__) || defined(_M_X64)
constexpr std::uint16_t ownMachine = machineX64;
#elif defined(__i386__) || defined(_M_IX86)
constexpr std::uint16_t ownMachine = machineX86;
#else
#error "unknown processor"
#endif

// An unlisted machine value gives an empty text, which processorMismatchOf takes as a reason to
// report no mismatch.
WideString machineName(std::uint16_t machine) {
    switch (machine) {
    case machineX86:
        return L"x86";
    case machineX64:
        return L"x64";
    case machineArm:
        return L"32-bit ARM";
    case machineArm64:
        return L"ARM64";
    default:
        return WideString();
    }
}

// A read that ends early at the end of the file counts as failure, so callers never use a partly
// filled field.
bool readAt(HANDLE file, std::uint32_t offset, void* into, DWORD size) {
    LARGE_INTEGER position;
    position.QuadPart = offset;
    DWORD got = 0;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
           ReadFile(file, into, size, &got, nullptr) && got == size;
}

// The COFF header's machine field behind the MS-DOS stub; false when the file is
// no PE file.
bool readMachine(const WideString& path, std::uint16_t& machine) {
    const ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    char dosMagic[2] = {};
    std::uint32_t peOffset = 0;
    char peMagic[4] = {};
    // The order matters, as each step relies on the one before: the offset at 0x3c means something
    // only after "MZ", and the machine field only after the four signature bytes. With peOffset
    // 0x80, the signature is at 0x80 to 0x83 and the machine field at 0x84.
    return readAt(file.get(), 0, dosMagic, sizeof(dosMagic)) &&
           std::memcmp(dosMagic, "MZ", 2) == 0 &&
           readAt(file.get(), 0x3c, &peOffset, sizeof(peOffset)) &&
           readAt(file.get(), peOffset, peMagic, sizeof(peMagic)) &&
           std::memcmp(peMagic, "PE\0\0", 4) == 0 &&
           readAt(file.get(), peOffset + 4, &machine, sizeof(machine));
}

} // namespace

std::optional<ProcessorMismatch>
processorMismatchOf(const WideString& libraryPath, const std::vector<SysError::ErrorCode>& codes) {
    // The loader says ERROR_BAD_EXE_FORMAT of a library for another processor.
    if (std::find(codes.begin(), codes.end(), ERROR_BAD_EXE_FORMAT) == codes.end()) {
        return std::nullopt;
    }
    std::uint16_t machine = 0;
    // An unreadable file, a matching processor or an unnamed one leaves the load error without
    // this explanation. An x64 launcher that finds 0xaa64 goes on to return "ARM64" and "x64".
    if (!readMachine(libraryPath, machine) || machine == ownMachine ||
        machineName(machine).empty()) {
        return std::nullopt;
    }
    return ProcessorMismatch{machineName(machine), machineName(ownMachine)};
}
