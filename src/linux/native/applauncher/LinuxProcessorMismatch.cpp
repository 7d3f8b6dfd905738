// LinuxProcessorMismatch.cpp - the class and machine of an ELF file against the
// launcher's own (only Linux specific code).
#include "ProcessorMismatch.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "LinuxScopedHandle.h"

namespace {

struct Processor {
    unsigned char elfClass;
    std::uint16_t machine;
};

#if defined(__x86_64__)
constexpr Processor ownProcessor{ELFCLASS64, EM_X86_64};
#elif defined(__aarch64__)
constexpr Processor ownProcessor{ELFCLASS64, EM_AARCH64};
#elif defined(__i386__)
constexpr Processor ownProcessor{ELFCLASS32, EM_386};
#elif defined(__arm__)
constexpr Processor ownProcessor{ELFCLASS32, EM_ARM};
#else
#error "unknown processor"
#endif

WideString processorName(const Processor& processor) {
    if (processor.machine == EM_X86_64 && processor.elfClass == ELFCLASS64) {
        return L"x86-64";
    }
    if (processor.machine == EM_AARCH64 && processor.elfClass == ELFCLASS64) {
        return L"AArch64";
    }
    if (processor.machine == EM_386) {
        return L"x86";
    }
    if (processor.machine == EM_ARM) {
        return L"32-bit ARM";
    }
    // A 32-bit build of a 64-bit processor's code (x32, say).
    return WideString();
}

// The class and machine of an ELF file; false when it is none.
bool readProcessor(const WideString& path, Processor& processor) {
    const ScopedDescriptor file(open(tstrings::encodeAnsi(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        return false;
    }
    unsigned char header[20] = {};
    if (pread(file.get(), header, sizeof(header), 0) != static_cast<ssize_t>(sizeof(header)) ||
        std::memcmp(header, ELFMAG, SELFMAG) != 0 || header[EI_DATA] != ELFDATA2LSB) {
        return false;
    }
    processor.elfClass = header[EI_CLASS];
    processor.machine = static_cast<std::uint16_t>(header[18] | (header[19] << 8));
    return true;
}

} // namespace

std::optional<ProcessorMismatch> processorMismatchOf(const WideString& libraryPath,
                                                     const std::vector<SysError::ErrorCode>&) {
    // dlopen leaves no code that tells a foreign library: its header does.
    Processor processor{};
    if (!readProcessor(libraryPath, processor) || (processor.elfClass == ownProcessor.elfClass &&
                                                   processor.machine == ownProcessor.machine)) {
        return std::nullopt;
    }
    const WideString name = processorName(processor);
    if (name.empty()) {
        return std::nullopt;
    }
    return ProcessorMismatch{name, processorName(ownProcessor)};
}
