// FuzzSupport.h - what the libFuzzer harnesses share: the failure report of a
// broken property, the text of raw input, a scratch file and a silent logger.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Log.h"
#include "tstrings.h"

namespace fuzz {

// A broken property is a finding: say which one and abort, so that libFuzzer
// keeps the input as a crash reproducer.
inline void check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz property broken: %s\n", property);
        std::abort();
    }
}

inline std::string bytesOf(const std::uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The text of a piece of input: its UTF-8 decoding, or for malformed UTF-8 its
// bytes widened one by one, so that every input gives some text.
inline WideString textOf(const std::string& bytes) {
    const WideString decoded = tstrings::decodeUtf8(bytes);
    return decoded.empty() ? tstrings::widen(bytes) : decoded;
}

// Records are built as in a normal run and dropped, as the launcher's silent
// appender does; writing each one out would slow the search down.
inline void silenceLogger() {
    static NopLogAppender silent;
    Logger::instance().installAppender(&silent);
}

// One file of this process under the temporary directory, rewritten for each
// input and removed at exit.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& suffix)
        : file(std::filesystem::temp_directory_path() /
               ("tarvik-fuzz-" + std::to_string(getpid()) + suffix)) {}
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    WideString write(const std::string& bytes) const {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        check(out.good(), "the scratch file can be written");
        return file.wstring();
    }

private:
    std::filesystem::path file;
};

} // namespace fuzz
