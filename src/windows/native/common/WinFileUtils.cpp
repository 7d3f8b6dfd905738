// WinFileUtils.cpp - the Windows side of the path operations (only Win32 specific code).
#include "FileUtils.h"

#include <cstdlib>
#include <memory>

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
