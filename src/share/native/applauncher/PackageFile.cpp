// PackageFile.cpp - reading the package name.
#include "PackageFile.h"

#include <string>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "Log.h"

namespace {

// No file system takes a directory name this long; reading stops just past it.
constexpr size_t maxNameBytes = 4096;

// The first line without its LF and the CR of a Windows line end; of a longer
// line no more than tells that it is too long. False when the file is empty.
bool firstLine(const std::string& start, std::string& line) {
    const size_t lineFeed = start.find('\n');
    const bool ended = lineFeed != std::string::npos;
    line.assign(start, 0, ended ? lineFeed : start.size());
    // Without a text mode a Windows line end leaves its CR behind.
    if (ended && !FileUtils::textModeTranslatesLineEnds() && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return !start.empty();
}

} // namespace

PackageFile PackageFile::loadFromAppDir(const WideString& appDir) try {
    const WideString path = FileUtils::joinPath(appDir, L".package");
    if (!FileUtils::pathExists(path)) {
        return PackageFile(WideString());
    }
    LOG_TRACE(L"Read \"" << path << L"\" package file");
    // Room for the name, its CR and one byte more: the rest is never read.
    // A file of more than the launcher's limit is no package file.
    std::string start;
    unsigned long long size = 0;
    const FileUtils::ReadOutcome outcome =
        FileUtils::readInputFile(path, start, size, maxNameBytes + 2);
    if (outcome == FileUtils::ReadOutcome::NotOpened) {
        const std::string error = runtimeErrorText();
        JP_THROW_MESSAGE(L"Error opening \"" << path << L"\" file: "
                                             << tstrings::decodeUtf8(error));
    }
    if (outcome == FileUtils::ReadOutcome::TooLarge) {
        JP_THROW_MESSAGE(L"\"" << path << L"\" file is too large: " << size
                               << L" bytes, more than the " << FileUtils::maxInputFileBytes
                               << L" bytes (16 MiB) that the launcher reads");
    }
    std::string line;
    if (!firstLine(start, line)) {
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
