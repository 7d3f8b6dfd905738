// LinuxErrorHandling.cpp - errno values and their descriptions (only Linux specific code).
#include "ErrorHandling.h"

#include <cerrno>
#include <cstring>

SysError::ErrorCode SysError::lastErrorCode() { return static_cast<ErrorCode>(errno); }

std::string runtimeErrorText() {
    char buffer[2048] = {};
    // The GNU strerror_r returns the text, which need not be in the buffer.
    const char* text = strerror_r(errno, buffer, sizeof(buffer));
    return text ? std::string(text) : std::string();
}
