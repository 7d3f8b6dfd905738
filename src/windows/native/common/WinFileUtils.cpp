// WinFileUtils.cpp - the Windows side of the path operations (only Win32 specific code).
#include "FileUtils.h"

#include "ErrorHandling.h"
#include "WinHeaders.h"

namespace FileUtils {

bool isPathSeparator(wchar_t unit) {
    return unit == L'\\' || unit == L'/';
}

wchar_t preferredPathSeparator() {
    return L'\\';
}

const WideString& pathListSeparator() {
    static const WideString separator(L";");
    return separator;
}

bool pathExists(const WideString& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool openInputFile(std::ifstream& stream, const WideString& path) {
    stream.open(path.c_str(), std::ios::in);
    return isReadable(stream);
}

bool textModeTranslatesLineEnds() {
    return true;
}

namespace {

constexpr size_t initialPathLength = MAX_PATH;

// Asks a query that writes into a buffer and answers with the length it needs
// when the buffer is too short, as GetCurrentDirectoryW and GetFullPathNameW do;
// 0 is a failure. Paths up to the system's limit of 32,767 units fit, not only
// those of MAX_PATH.
template <class Query> bool queryPath(Query query, WideString& result) {
    std::wstring buffer(initialPathLength, L'\0');
    for (;;) {
        const DWORD length = query(static_cast<DWORD>(buffer.size()), &buffer[0]);
        if (length == 0) {
            return false;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            result = buffer;
            return true;
        }
        buffer.assign(length, L'\0');
    }
}

} // namespace

WideString toAbsolutePath(const WideString& path) {
    WideString result;
    if (path.empty()) {
        const auto currentDirectory = [](DWORD size, wchar_t* buffer) {
            return GetCurrentDirectoryW(size, buffer);
        };
        if (!queryPath(currentDirectory, result)) {
            JP_THROW_SYS_ERROR(GetCurrentDirectoryW, L"GetCurrentDirectory() failed");
        }
        return result;
    }
    const auto fullPath = [&path](DWORD size, wchar_t* buffer) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    };
    if (!queryPath(fullPath, result)) {
        JP_THROW_SYS_ERROR(GetFullPathNameW, L"GetFullPathName(" << path << L") failed");
    }
    return result;
}

} // namespace FileUtils
