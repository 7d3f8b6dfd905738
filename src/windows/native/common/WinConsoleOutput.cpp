// WinConsoleOutput.cpp - UTF-8 text to a file or, as characters, to a console (only
// Win32 specific code).
#include "WinConsoleOutput.h"

#include <io.h>

#include <algorithm>
#include <streambuf>

#include "WinHeaders.h"

namespace {

bool isUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of the sequence that this byte begins; 1 for a byte that begins none.
size_t sequenceLength(char byte) {
    const auto lead = static_cast<unsigned char>(byte);
    return lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The character device the file leads to (a console, or NUL, say); null when it
// leads to a file or pipe. Whether it is a console only a console call can tell:
// GetConsoleMode needs read access, which a console opened for writing lacks.
HANDLE characterDeviceOf(std::FILE* file) {
    const int descriptor = _fileno(file);
    const intptr_t handle = descriptor < 0 ? -1 : _get_osfhandle(descriptor);
    if (handle == -1 || GetFileType(reinterpret_cast<HANDLE>(handle)) != FILE_TYPE_CHAR) {
        return nullptr;
    }
    return reinterpret_cast<HANDLE>(handle);
}

// False when not even the first character could be written: the device is no
// console.
bool writeCharacters(HANDLE console, const std::wstring& text) {
    for (size_t done = 0; done < text.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data() + done, chunk, &written, nullptr) || written == 0) {
            return done > 0;
        }
        done += written;
    }
    return true;
}

class Utf8StdioBuffer : public std::streambuf {
public:
    explicit Utf8StdioBuffer(std::FILE* file) : file(file) {}

protected:
    int_type overflow(int_type unit) override {
        if (traits_type::eq_int_type(unit, traits_type::eof())) {
            return traits_type::not_eof(unit);
        }
        const char byte = traits_type::to_char_type(unit);
        return xsputn(&byte, 1) == 1 ? unit : traits_type::eof();
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const HANDLE device = characterDeviceOf(file);
        if (!device) {
            return static_cast<std::streamsize>(
                std::fwrite(text, 1, static_cast<size_t>(count), file));
        }
        pending.append(text, static_cast<size_t>(count));
        const size_t complete = pending.size() - ConsoleOutput::incompleteUtf8Tail(pending);
        // What went to the stream before comes first.
        std::fflush(file);
        bool written = complete == 0 || writeCharacters(device, decoded(complete));
        if (!written) {
            // Not a console: the bytes go as they are.
            written = std::fwrite(pending.data(), 1, complete, file) == complete;
        }
        pending.erase(0, complete);
        return written ? count : 0;
    }

    int sync() override { return std::fflush(file) == 0 ? 0 : -1; }

private:
    std::wstring decoded(size_t bytes) const {
        const int size = static_cast<int>(bytes);
        const int units = MultiByteToWideChar(CP_UTF8, 0, pending.data(), size, nullptr, 0);
        std::wstring text(static_cast<size_t>(std::max(units, 0)), L'\0');
        if (units > 0) {
            MultiByteToWideChar(CP_UTF8, 0, pending.data(), size, &text[0], units);
        }
        return text;
    }

    std::FILE* file;
    // The start of a UTF-8 sequence whose end has not come yet.
    std::string pending;
};

} // namespace

namespace ConsoleOutput {

size_t incompleteUtf8Tail(const std::string& bytes) {
    size_t continuations = 0;
    while (continuations < 3 && continuations < bytes.size() &&
           isUtf8Continuation(bytes[bytes.size() - 1 - continuations])) {
        ++continuations;
    }
    if (continuations == bytes.size()) {
        return 0;
    }
    const size_t length = sequenceLength(bytes[bytes.size() - 1 - continuations]);
    return length > continuations + 1 ? continuations + 1 : 0;
}

std::ostream& utf8StreamOver(std::FILE* file) {
    return *new std::ostream(new Utf8StdioBuffer(file));
}

} // namespace ConsoleOutput
