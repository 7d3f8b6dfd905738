// FileUtils.h - path operations on texts, and the two that ask the file system.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "tstrings.h"

namespace FileUtils {

// Separators of this platform (Platform::facts): "\" and "/" on Windows, "/" on
// Linux. Joins use the preferred one ("\" on Windows, "/" on Linux).
bool isPathSeparator(wchar_t unit);
wchar_t preferredPathSeparator();

// The list separator of search paths and class paths (";" on Windows, ":" on Linux).
const WideString& pathListSeparator();

WideString lastComponent(const WideString& path);
WideString parentPath(const WideString& path);
WideString trimTrailingSeparators(const WideString& path);
WideString joinPath(const WideString& path, const WideString& component);
WideString removeExtension(const WideString& path);

// False when the path holds a NUL unit: no file has one in its name, and the
// system would see only the part before it. The file queries below count such a
// path as naming nothing.
bool holdsNoNul(const WideString& path);

// True when anything, a directory included, exists at the path.
bool pathExists(const WideString& path);

// True when the path names a regular file once symbolic links are followed: not
// a directory, a FIFO or a device.
bool isRegularFile(const WideString& path);

// Opens the file for reading as text, in the platform's text mode where it has
// one, and tells whether it can be read: a directory opens on some platforms but
// cannot be read, which counts as a failure here, with errno telling why.
// Anything else that is not a regular file (a FIFO, a device) is refused before
// it can block or be read without end, with errno EINVAL. The Windows text mode
// turns CR LF into LF and ends the text at a Ctrl-Z byte; without a text mode
// (Linux) every byte comes as it is, and readers of text files drop a CR that
// ends a line themselves (see textModeTranslatesLineEnds).
bool openInputFile(std::ifstream& stream, const WideString& path);
// The largest file that the launcher reads: its configuration and package
// files are a few KiB, and what it reads takes several times its size in memory.
constexpr unsigned long long maxInputFileBytes = 16ULL * 1024 * 1024;
// The size in bytes of the file at the path, links followed; false when it
// cannot be asked.
bool fileSize(const WideString& path, unsigned long long& size);
// What readInputFile came to.
enum class ReadOutcome { Read, NotOpened, NotReadToEnd, TooLarge };
// Reads the whole file into `bytes` as a stream that openInputFile opened would
// hand it over, without setting up a stream: the file is refused, or its first
// read fails, as openInputFile would refuse it (NotOpened); a later read that
// fails ends it early (NotReadToEnd, with what was read before in `bytes`). On
// either failure errno tells why. A file of more than maxInputFileBytes is not
// read (TooLarge, `bytes` empty): `size` is then its size, or the bytes it gave
// before it passed the limit when it grew while it was read. With `maxBytes`,
// reading stops once that many bytes are there (a reader that needs only the
// start of a file); the size limit holds all the same.
ReadOutcome readInputFile(const WideString& path, std::string& bytes, unsigned long long& size,
                          size_t maxBytes = static_cast<size_t>(-1));
// True when openInputFile's text mode hands over CR LF as LF already.
bool textModeTranslatesLineEnds();
// True when the opened stream can be read (the peek that openInputFile makes).
bool isReadable(std::ifstream& stream);

// The absolute form of the path; the current directory for the empty path.
WideString toAbsolutePath(const WideString& path);

class PathBuilder {
public:
    PathBuilder() = default;
    explicit PathBuilder(const WideString& start) : text(start) {}

    PathBuilder& append(const WideString& component) {
        text = joinPath(text, component);
        return *this;
    }

    const WideString& path() const { return text; }
    operator const WideString&() const { return text; }

private:
    WideString text;
};

} // namespace FileUtils
