// LinuxFileUtils.cpp - the Linux side of the path operations (only Linux specific code).
#include "LinuxFileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "ErrorHandling.h"
#include "LinuxScopedHandle.h"
#include "LinuxTstrings.h"

namespace FileUtils {

namespace {

// Whether an absolute path is in the form that resolving gives: "/" alone, or
// components that are neither empty, "." nor "..", each after one "/".
bool isResolved(const WideString& absolute) {
    if (absolute == L"/") {
        return true;
    }
    size_t start = 1;
    while (start <= absolute.size()) {
        size_t end = absolute.find(L'/', start);
        if (end == WideString::npos) {
            end = absolute.size();
        }
        const size_t length = end - start;
        if (length == 0 || (length <= 2 && absolute.compare(start, length, L"..", length) == 0)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Resolves "." and ".." of an absolute path by its text alone.
WideString resolveDots(const WideString& absolute) {
    // Most paths (the launcher's own, to begin with) are resolved already.
    if (isResolved(absolute)) {
        return absolute;
    }
    StringArray kept;
    for (const WideString& component : tstrings::splitOn(absolute, L"/")) {
        if (component.empty() || component == L".") {
            continue;
        }
        if (component == L"..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(component);
    }
    WideString result;
    for (const WideString& component : kept) {
        result += L'/' + component;
    }
    return result.empty() ? WideString(L"/") : result;
}

// The messages name "_tgetcwd" on Linux too: they are the launcher's texts on
// every platform, and what reads them matches them as they stand.
WideString currentDirectory() {
    const ScopedHeapBlock<char> directory(getcwd(nullptr, 0));
    if (!directory) {
        JP_THROW_MESSAGE("_tgetcwd() failed");
    }
    if (*directory.get() == '\0') {
        JP_THROW_MESSAGE("_tgetcwd() returned empty string");
    }
    return tstrings::decodeLocale(directory.get());
}

} // namespace

ScopedDescriptor openRegularFile(const std::string& name, struct stat& status) {
    // No file has a NUL in its name; the system would see only the part before it.
    if (name.find('\0') != std::string::npos) {
        errno = EINVAL;
        return ScopedDescriptor();
    }
    ScopedDescriptor opened(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!opened || fstat(opened.get(), &status) != 0) {
        return ScopedDescriptor();
    }
    if (!S_ISREG(status.st_mode)) {
        opened.reset();
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return ScopedDescriptor();
    }
    return opened;
}

bool pathExists(const WideString& path) {
    struct stat status;
    return !path.empty() && holdsNoNul(path) &&
           stat(tstrings::encodeAnsi(path).c_str(), &status) == 0;
}

bool isRegularFile(const WideString& path) {
    struct stat status;
    return !path.empty() && holdsNoNul(path) &&
           stat(tstrings::encodeAnsi(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool fileSize(const WideString& path, unsigned long long& size) {
    struct stat status;
    if (!holdsNoNul(path) || stat(tstrings::encodeAnsi(path).c_str(), &status) != 0) {
        return false;
    }
    size = static_cast<unsigned long long>(status.st_size);
    return true;
}

ReadOutcome readInputFile(const WideString& path, std::string& bytes, unsigned long long& size,
                          size_t maxBytes) {
    struct stat status;
    const ScopedDescriptor opened = openRegularFile(tstrings::encodeAnsi(path), status);
    if (!opened) {
        return ReadOutcome::NotOpened;
    }
    size = static_cast<unsigned long long>(status.st_size);
    const unsigned long long statedSize = size;
    if (size > maxInputFileBytes) {
        bytes.clear();
        return ReadOutcome::TooLarge;
    }
    // Room for the whole file and one byte more, so that the read that finds the
    // end needs no growth; a file that grew since it was asked about gets more,
    // up to one byte past the limit.
    const size_t wanted = std::min(static_cast<size_t>(size) + 1, maxBytes);
    bytes.assign(wanted, '\0');
    size_t used = 0;
    for (;;) {
        if (used > maxInputFileBytes) {
            size = used;
            bytes.clear();
            return ReadOutcome::TooLarge;
        }
        if (used == maxBytes) {
            return ReadOutcome::Read;
        }
        if (used == bytes.size()) {
            const size_t limit = std::min(static_cast<size_t>(maxInputFileBytes) + 1, maxBytes);
            bytes.resize(std::min(bytes.size() < limit / 2 ? 2 * bytes.size() : limit, limit));
        }
        const size_t asked = bytes.size() - used;
        const ssize_t count = read(opened.get(), &bytes[used], asked);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            bytes.resize(used);
            if (count == 0) {
                return ReadOutcome::Read;
            }
            // A first read that fails is what openInputFile's peek finds.
            return used == 0 ? ReadOutcome::NotOpened : ReadOutcome::NotReadToEnd;
        }
        used += static_cast<size_t>(count);
        // A regular file gives fewer bytes than asked only at its end, and one that grew
        // since it was asked about would have filled the byte past the size it had: a
        // short read that ends at that size is the end, with no read more to find it.
        if (static_cast<size_t>(count) < asked && used == statedSize) {
            bytes.resize(used);
            return ReadOutcome::Read;
        }
    }
}

bool textModeTranslatesLineEnds() {
    return false;
}

WideString toAbsolutePath(const WideString& path) {
    if (path.empty()) {
        return currentDirectory();
    }
    if (path[0] == L'/') {
        return resolveDots(path);
    }
    return resolveDots(currentDirectory() + L'/' + path);
}

} // namespace FileUtils
