// FileStreams.cpp - the check of an opened file stream. Apart from the path
// operations, so that a program that reads no file through a stream links no
// stream code.
#include "FileUtils.h"

#include <fstream>

namespace FileUtils {

bool isReadable(std::ifstream& stream) {
    if (!stream.good()) {
        return false;
    }
    stream.peek();
    return !stream.bad();
}

} // namespace FileUtils
