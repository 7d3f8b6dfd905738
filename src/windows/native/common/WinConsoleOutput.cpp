// WinConsoleOutput.cpp - UTF-8 text to a file or, as characters, to a console (only
// Win32 specific code).
#include "WinConsoleOutput.h"

#include <io.h>

#include <algorithm>
#include <string>

#include "WinHeaders.h"

namespace {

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

std::wstring decodedUtf8(std::string_view bytes) {
    const int size = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(units, 0)), L'\0');
    if (units > 0) {
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, &text[0], units);
    }
    return text;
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

bool writeBytes(std::FILE* file, std::string_view bytes) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fflush(file) == 0 && written;
}

} // namespace

namespace ConsoleOutput {

bool writeUtf8(std::FILE* file, std::string_view bytes) {
    const HANDLE device = characterDeviceOf(file);
    if (!device || bytes.empty()) {
        return writeBytes(file, bytes);
    }
    // What went to the stream before comes first.
    std::fflush(file);
    // Not a console when even the first character fails: the bytes go as they are.
    return writeCharacters(device, decodedUtf8(bytes)) || writeBytes(file, bytes);
}

} // namespace ConsoleOutput
