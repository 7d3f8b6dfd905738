// WinTestEnvironment.cpp - environment set-up for tests through the Win32
// environment block (only Win32 specific code).
#include "TestEnvironment.h"
#include "WinHeaders.h"

namespace test {

std::optional<WideString> environmentValue(const WideString& name) {
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return WideString();
    }
    WideString value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name.c_str(), &value[0], size);
    value.resize(length < size ? length : 0);
    return value;
}

void setEnvironmentValue(const WideString& name, const std::optional<WideString>& value) {
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

} // namespace test
