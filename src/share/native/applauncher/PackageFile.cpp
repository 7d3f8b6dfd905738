// PackageFile.cpp - reading the package name.
#include "PackageFile.h"

#include <fstream>
#include <string>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "Log.h"

PackageFile PackageFile::loadFromAppDir(const WideString& appDir) {
    const WideString path = FileUtils::PathBuilder().append(appDir).append(L".package");
    if (!FileUtils::pathExists(path)) {
        return PackageFile(WideString());
    }
    LOG_TRACE(L"Read \"" << path << L"\" package file");
    std::ifstream stream;
    if (!FileUtils::openInputFile(stream, path)) {
        const std::string error = runtimeErrorText();
        JP_THROW_MESSAGE(L"Error opening \"" << path << L"\" file: "
                                             << tstrings::decodeUtf8(error));
    }
    std::string line;
    if (!std::getline(stream, line)) {
        return PackageFile(WideString());
    }
    // Without a text mode a Windows line end leaves its CR behind.
    if (!FileUtils::textModeTranslatesLineEnds() && !line.empty() && line.back() == '\r' &&
        !stream.eof()) {
        line.pop_back();
    }
    const WideString name = tstrings::decodeUtf8(line);
    LOG_TRACE(L"Package name is [" << name << L"]");
    return PackageFile(name);
}
