// ErrorReporting.cpp - reporting caught errors as ERROR records.
#include "ErrorReporting.h"

#include <string>

#include "FileUtils.h"
#include "Log.h"
#include "tstrings.h"

void logErrorAt(const SourcePosition& position, const WideString& message) {
    const WideString file =
        FileUtils::lastComponent(tstrings::decodeUtf8(position.file ? position.file : ""));
    const WideString function = tstrings::decodeUtf8(position.functionName());
    Logger::instance().write(LogLevel::ERROR, file.c_str(), position.line, function.c_str(),
                             message);
}

namespace {

// Error texts are UTF-8; one that is not (a system text in another encoding) is
// widened byte by byte so that nothing of it is lost.
WideString errorText(const char* what) {
    const std::string bytes = what ? what : "";
    const WideString decoded = tstrings::decodeUtf8(bytes);
    return decoded.empty() && !bytes.empty() ? tstrings::widen(bytes) : decoded;
}

} // namespace

void reportException(const SourcePosition& position, const std::runtime_error& error) {
    logErrorAt(position, L"Exception with message '" + errorText(error.what()) + L"' caught");
}

void reportUnknownException(const SourcePosition& position) {
    logErrorAt(position, L"Unknown exception caught");
}
