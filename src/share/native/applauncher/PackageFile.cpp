// PackageFile.cpp - reading the package name.
#include "PackageFile.h"

#include <fstream>
#include <string>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "Log.h"

namespace {

// No file system takes a directory name this long; reading stops just past it.
constexpr size_t maxNameBytes = 4096;

// Reads the first line without its LF and the CR of a Windows line end, and of a
// longer line no more than tells that it is too long. False when the file is
// empty.
bool readFirstLine(std::ifstream& stream, std::string& line) {
    char byte;
    bool readAny = false;
    bool ended = false;
    // Room for the name, its CR and one byte more.
    while (line.size() <= maxNameBytes + 1 && stream.get(byte)) {
        readAny = true;
        if (byte == '\n') {
            ended = true;
            break;
        }
        line.push_back(byte);
    }
    // Without a text mode a Windows line end leaves its CR behind.
    if (ended && !FileUtils::textModeTranslatesLineEnds() && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return readAny;
}

} // namespace

PackageFile PackageFile::loadFromAppDir(const WideString& appDir) try {
    const WideString path = FileUtils::PathBuilder().append(appDir).append(L".package");
    if (!FileUtils::pathExists(path)) {
        return PackageFile(WideString());
    }
    LOG_TRACE(L"Read \"" << path << L"\" package file");
    // Only the first line is read, but a file of that size is no package file.
    unsigned long long size = 0;
    if (FileUtils::fileSize(path, size) && size > FileUtils::maxInputFileBytes) {
        JP_THROW_MESSAGE(L"\"" << path << L"\" file is too large: " << size
                               << L" bytes, more than the " << FileUtils::maxInputFileBytes
                               << L" bytes (16 MiB) that the launcher reads");
    }
    std::ifstream stream;
    if (!FileUtils::openInputFile(stream, path)) {
        const std::string error = runtimeErrorText();
        JP_THROW_MESSAGE(L"Error opening \"" << path << L"\" file: "
                                             << tstrings::decodeUtf8(error));
    }
    std::string line;
    if (!readFirstLine(stream, line)) {
        return PackageFile(WideString());
    }
    if (line.size() > maxNameBytes) {
        JP_THROW_MESSAGE(L"The first line of \"" << path
                                                 << L"\" file is too long for a package name: "
                                                    L"more than "
                                                 << maxNameBytes << L" bytes");
    }
    const WideString name = tstrings::decodeUtf8(line);
    // A NUL would end the name in every path made of it.
    if (name.find(L'\0') != WideString::npos) {
        JP_THROW_MESSAGE(L"The first line of \"" << path
                                                 << L"\" file holds a NUL character, which no "
                                                    L"package name can hold");
    }
    LOG_TRACE(L"Package name is [" << name << L"]");
    return PackageFile(name);
} catch (const std::bad_alloc&) {
    raiseOutOfMemory(L"reading the package file of \"" + appDir + L"\"", JP_SOURCE_POSITION);
}
