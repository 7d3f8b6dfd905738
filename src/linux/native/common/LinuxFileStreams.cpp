// LinuxFileStreams.cpp - opening a file stream on Linux (only Linux specific
// code). Apart from the rest of the file operations, so that a program that reads
// no file through a stream links no stream code.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "LinuxFileUtils.h"
#include "LinuxTstrings.h"

namespace FileUtils {

bool openInputFile(std::ifstream& stream, const WideString& path) {
    const std::string name = tstrings::encodeAnsi(path);
    // The stream opens the very file that was checked through the descriptor's
    // link, so nothing can be put in its place between the check and the reading.
    struct stat status;
    const ScopedDescriptor opened = openRegularFile(name, status);
    if (!opened) {
        return false;
    }
    stream.open("/proc/self/fd/" + std::to_string(opened.get()), std::ios::in | std::ios::binary);
    if (!stream.is_open()) {
        // Without /proc the file is opened again by its name.
        stream.clear();
        stream.open(name, std::ios::in | std::ios::binary);
    }
    return isReadable(stream);
}

} // namespace FileUtils
