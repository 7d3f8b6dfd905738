// WinFileStreams.cpp - opening a file stream on Windows (only Win32 specific
// code). Apart from the rest of the file operations, so that a program that reads
// no file through a stream links no stream code.
#include <cerrno>
#include <fstream>

#include "WinFileUtils.h"

namespace FileUtils {

bool openInputFile(std::ifstream& stream, const WideString& path) {
    // A directory is left to the C runtime, which refuses it as before.
    if (!holdsNoNul(path) || fileKind(path) == FileKind::Other) {
        errno = EINVAL;
        return false;
    }
    stream.open(path.c_str(), std::ios::in);
    return isReadable(stream);
}

} // namespace FileUtils
