// LinuxJvmTestSupport.cpp - the Linux side of the JVM launch test helpers.
#include "JvmTestSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace test {

bool isLibraryLoaded(const WideString& path) {
    void* handle = dlopen(tstrings::encodeAnsi(path).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        return false;
    }
    dlclose(handle);
    return true;
}

std::string libraryLoadCall() {
    return "dlopen";
}

std::string functionLookupCall() {
    return "dlsym";
}

unsigned long currentProcessId() {
    return static_cast<unsigned long>(getpid());
}

std::optional<std::string> RuntimeEnvGuard::get(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void RuntimeEnvGuard::put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

} // namespace test
