// LinuxJvmTestSupport.cpp - the Linux side of the JVM launch test helpers.
#include "JvmTestSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "LinuxScopedHandle.h"

namespace test {

bool isLibraryLoaded(const WideString& path) {
    // RTLD_NOLOAD takes a reference only to a library already loaded; it goes again
    // with the owner.
    const ScopedLibrary handle(dlopen(tstrings::encodeAnsi(path).c_str(), RTLD_NOW | RTLD_NOLOAD));
    return handle.isValid();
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
