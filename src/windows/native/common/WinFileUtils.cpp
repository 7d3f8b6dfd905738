// WinFileUtils.cpp - the Windows side of the path operations (only Win32 specific code).
#include "WinFileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "ErrorHandling.h"
#include "WinHeaders.h"
#include "WinScopedHandle.h"

namespace FileUtils {

FileKind fileKind(const WideString& path) {
    if (!holdsNoNul(path)) {
        return FileKind::Unknown;
    }
    const ScopedHandle file(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        return FileKind::Unknown;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return FileKind::Other;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.get(), &information)) {
        return FileKind::Unknown;
    }
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory
                                                                     : FileKind::Regular;
}

bool pathExists(const WideString& path) {
    return holdsNoNul(path) && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isRegularFile(const WideString& path) {
    switch (fileKind(path)) {
    case FileKind::Regular:
        return true;
    case FileKind::Unknown: {
        if (!holdsNoNul(path)) {
            return false;
        }
        // Not even opened for no access: whatever it is, its loading reports it.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    default:
        return false;
    }
}

bool fileSize(const WideString& path, unsigned long long& size) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!holdsNoNul(path) ||
        !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
        return false;
    }
    size =
        (static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    return true;
}

// Through the C library's text mode, as a file stream reads: CR LF comes as LF
// and a Ctrl-Z byte ends the text.
ReadOutcome readInputFile(const WideString& path, std::string& bytes, unsigned long long& size,
                          size_t maxBytes) {
    // A directory is left to the C runtime, which refuses it as before.
    if (!holdsNoNul(path) || fileKind(path) == FileKind::Other) {
        errno = EINVAL;
        return ReadOutcome::NotOpened;
    }
    const ScopedCFile file(_wfopen(path.c_str(), L"r"));
    if (!file) {
        return ReadOutcome::NotOpened;
    }
    bytes.clear();
    if (fileSize(path, size) && size > maxInputFileBytes) {
        return ReadOutcome::TooLarge;
    }
    char buffer[8192];
    while (bytes.size() < maxBytes) {
        const size_t wanted = std::min(sizeof(buffer), maxBytes - bytes.size());
        const size_t count = std::fread(buffer, 1, wanted, file.get());
        bytes.append(buffer, count);
        // A file that grew while it was read.
        if (bytes.size() > maxInputFileBytes) {
            size = bytes.size();
            bytes.clear();
            return ReadOutcome::TooLarge;
        }
        if (count < wanted) {
            break;
        }
    }
    if (!std::ferror(file.get())) {
        return ReadOutcome::Read;
    }
    // A first read that fails is what a stream's peek after opening finds.
    return bytes.empty() ? ReadOutcome::NotOpened : ReadOutcome::NotReadToEnd;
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
            JP_THROW_SYS_CALL_FAILED(GetCurrentDirectory);
        }
        return result;
    }
    const auto fullPath = [&path](DWORD size, wchar_t* buffer) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    };
    if (!queryPath(fullPath, result)) {
        JP_THROW_SYS_CALL_FAILED_ARGS(GetFullPathName, path);
    }
    return result;
}

WideString extendedLengthPath(const WideString& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        return path;
    }
    if (path.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + path.substr(2);
    }
    return L"\\\\?\\" + path;
}

WideString withoutExtendedLengthPrefix(const WideString& path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        return L"\\\\" + path.substr(8);
    }
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        return path.substr(4);
    }
    return path;
}

} // namespace FileUtils
