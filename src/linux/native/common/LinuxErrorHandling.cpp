// LinuxErrorHandling.cpp - errno values and their descriptions (only Linux specific code).
#include "ErrorHandling.h"

#include <cerrno>
#include <cstring>

#include "ErrorHandlingDetail.h"
#include "LinuxTstrings.h"

SysError::ErrorCode SysError::lastErrorCode() {
    return static_cast<ErrorCode>(errno);
}

std::string runtimeErrorText() {
    char buffer[2048] = {};
    // The GNU strerror_r returns the text, which need not be in the buffer.
    const char* text = strerror_r(errno, buffer, sizeof(buffer));
    return text ? std::string(text) : std::string();
}

WideString formatSystemMessage(SysError::ErrorCode code, void*) {
    char buffer[1024] = {};
    const char* text = strerror_r(static_cast<int>(code), buffer, sizeof(buffer));
    if (!text || !*text) {
        return L"No description available";
    }
    return tidySystemMessage(tstrings::decodeLocale(text));
}
