// WinFileUtils.cpp - the Windows side of the path operations (only Win32 specific code).
#include "FileUtils.h"

#include <cstdlib>
#include <memory>

#include <cerrno>

#include "ErrorHandling.h"
#include "WinHeaders.h"
#include "WinScopedHandle.h"

namespace FileUtils {

namespace {

enum class FileKind { Regular, Directory, Other, Unknown };

// What the path names once links are followed. It is opened for no access at all,
// which neither reads nor waits; Unknown when even that fails.
FileKind fileKind(const WideString& path) {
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

} // namespace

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

bool isRegularFile(const WideString& path) {
    switch (fileKind(path)) {
    case FileKind::Regular:
        return true;
    case FileKind::Unknown: {
        // Not even opened for no access: whatever it is, its loading reports it.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    default:
        return false;
    }
}

bool openInputFile(std::ifstream& stream, const WideString& path) {
    // A directory is left to the C runtime, which refuses it as before.
    if (fileKind(path) == FileKind::Other) {
        errno = EINVAL;
        return false;
    }
    stream.open(path.c_str(), std::ios::in | std::ios::binary);
    return isReadable(stream);
}

WideString toAbsolutePath(const WideString& path) {
    // The C runtime allocates both buffers; they are released with free().
    using RuntimeBuffer = std::unique_ptr<wchar_t, decltype(&std::free)>;
    if (path.empty()) {
        RuntimeBuffer directory(_wgetcwd(nullptr, 0), &std::free);
        if (!directory) {
            JP_THROW_MESSAGE("_tgetcwd() failed");
        }
        if (*directory == L'\0') {
            JP_THROW_MESSAGE("_tgetcwd() returned empty string");
        }
        return WideString(directory.get());
    }
    RuntimeBuffer expanded(_wfullpath(nullptr, path.c_str(), 0), &std::free);
    if (!expanded) {
        JP_THROW_MESSAGE("_tfullpath(" << path << ") failed");
    }
    return WideString(expanded.get());
}

} // namespace FileUtils
