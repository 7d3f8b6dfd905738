// LinuxErrorHandling.cpp - errno values and their descriptions (only Linux specific code).
#include "ErrorHandling.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "LinuxTstrings.h"
#include "Log.h"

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

bool moduleOfAddress(const void* address, void*& module) {
    Dl_info info;
    if (dladdr(address, &info) != 0) {
        module = info.dli_fbase;
        return true;
    }
    LOG_WARNING(L"dladdr() failed for " << address << L" address.");
    return false;
}
