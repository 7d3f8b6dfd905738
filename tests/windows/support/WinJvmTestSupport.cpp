// WinJvmTestSupport.cpp - the Windows side of the JVM launch test helpers.
#include "JvmTestSupport.h"

#include <cstdlib>

#include "WinHeaders.h"

namespace test {

bool isLibraryLoaded(const WideString& path) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(),
                              &module) != 0;
}

std::string libraryLoadCall() {
    return "LoadLibraryW";
}

std::string functionLookupCall() {
    return "GetProcAddress";
}

unsigned long currentProcessId() {
    return GetCurrentProcessId();
}

std::optional<std::string> RuntimeEnvGuard::get(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// _putenv_s updates the C runtime's copy and the process environment; an empty
// value removes the variable, so an empty value cannot be set this way.
void RuntimeEnvGuard::put(const std::string& name, const std::optional<std::string>& value) {
    _putenv_s(name.c_str(), value ? value->c_str() : "");
}

} // namespace test
