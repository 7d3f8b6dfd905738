// LinuxTestEnvironment.cpp - environment set-up for tests through getenv, setenv
// and unsetenv (only Linux specific code).
#include <cstdlib>

#include "TestEnvironment.h"

namespace test {

std::optional<WideString> environmentValue(const WideString& name) {
    const char* value = std::getenv(tstrings::encodeUtf8(name).c_str());
    if (!value) {
        return std::nullopt;
    }
    return tstrings::decodeUtf8(value);
}

void setEnvironmentValue(const WideString& name, const std::optional<WideString>& value) {
    const std::string narrowName = tstrings::encodeUtf8(name);
    if (value) {
        setenv(narrowName.c_str(), tstrings::encodeUtf8(*value).c_str(), 1);
    } else {
        unsetenv(narrowName.c_str());
    }
}

} // namespace test
