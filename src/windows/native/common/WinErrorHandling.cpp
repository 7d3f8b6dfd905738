// WinErrorHandling.cpp - Windows error codes and their descriptions (only Win32
// specific code).
#include "ErrorHandling.h"

#include <cerrno>
#include <cwchar>

#include "ErrorHandlingDetail.h"
#include "WinHeaders.h"

SysError::ErrorCode SysError::lastErrorCode() {
    // The code is per thread and later API calls may overwrite it, so ask right after the failing
    // call.
    return GetLastError();
}

std::string runtimeErrorText() {
    wchar_t buffer[2048] = {};
    // Describes errno as it stands now; a failure here gives an empty string.
    if (_wcserror_s(buffer, sizeof(buffer) / sizeof(buffer[0]), errno) != 0) {
        return std::string();
    }
    return tstrings::encodeUtf8(buffer);
}

namespace {

WideString fromSystemTable(DWORD flags, void* module, SysError::ErrorCode code) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the cast pointer; LocalFree must release it.
    const DWORD length =
        FormatMessageW(flags, module, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0 || !buffer) {
        return WideString();
    }
    WideString text(buffer, length);
    LocalFree(buffer);
    return text;
}

} // namespace

WideString formatSystemMessage(SysError::ErrorCode code, void* module) {
    // No insert arguments are passed, so placeholders such as %1 must stay in the text unexpanded.
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    WideString text;
    if (module) {
        text = fromSystemTable(flags | FORMAT_MESSAGE_FROM_HMODULE, module, code);
    }
    // Reached without a module, or when the lookup with one gave nothing.
    if (text.empty()) {
        text = fromSystemTable(flags, nullptr, code);
    }
    if (text.empty()) {
        return L"No description available";
    }
    return tidySystemMessage(text);
}
