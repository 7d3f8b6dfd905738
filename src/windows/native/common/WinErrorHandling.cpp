// WinErrorHandling.cpp - Windows error codes and their descriptions (only Win32
// specific code).
#include "ErrorHandling.h"

#include <cerrno>
#include <cwchar>

#include "WinHeaders.h"

SysError::ErrorCode SysError::lastErrorCode() { return GetLastError(); }

std::string runtimeErrorText() {
    wchar_t buffer[2048] = {};
    if (_wcserror_s(buffer, sizeof(buffer) / sizeof(buffer[0]), errno) != 0) {
        return std::string();
    }
    return tstrings::encodeUtf8(buffer);
}
