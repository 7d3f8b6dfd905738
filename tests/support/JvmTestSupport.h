// JvmTestSupport.h - helpers of the JVM launch tests: the stand-in Java launcher
// library's report, library probes and the C runtime's view of the environment.
#pragma once

#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "FileUtils.h"
#include "tstrings.h"

namespace test {

// A path given with "/" in the platform's own separators.
inline WideString nativePath(const char* path) {
    WideString text = tstrings::decodeUtf8(path);
    for (wchar_t& unit : text) {
        if (unit == L'/') {
            unit = FileUtils::preferredPathSeparator();
        }
    }
    return text;
}

inline WideString standinJli() {
    return nativePath(LAUNCHER_STANDIN_JLI);
}

inline WideString standinNoEntryJli() {
    return nativePath(LAUNCHER_STANDIN_NOENTRY_JLI);
}

// The bytes of a text as the stand-in writes them: two hex digits each.
inline std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (unsigned char byte : bytes) {
        result += digits[byte >> 4];
        result += digits[byte & 0xf];
    }
    return result;
}

// The "key=value" lines the stand-in's JLI_Launch wrote; empty when it wrote none.
inline std::map<std::string, std::string> readStandinReport(const WideString& path) {
    std::map<std::string, std::string> report;
    std::ifstream in;
    FileUtils::openInputFile(in, path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t separator = line.find('=');
        if (separator != std::string::npos) {
            report[line.substr(0, separator)] = line.substr(separator + 1);
        }
    }
    return report;
}

// Whether the library at the path is loaded in this process (asked without
// taking a reference).
bool isLibraryLoaded(const WideString& path);

// The names of the platform's library load and entry point lookup calls, as the
// error messages give them ("LoadLibraryW" / "dlopen", "GetProcAddress" / "dlsym").
std::string libraryLoadCall();
std::string functionLookupCall();

// The process id as the stand-in reports it.
unsigned long currentProcessId();

// Sets or clears a variable so that the C runtime's getenv sees it too (on
// Windows the runtime keeps its own copy), and puts the old state back after.
class RuntimeEnvGuard {
public:
    explicit RuntimeEnvGuard(const std::string& name) : name(name), saved(get(name)) {}
    ~RuntimeEnvGuard() { put(name, saved); }
    RuntimeEnvGuard(const RuntimeEnvGuard&) = delete;
    RuntimeEnvGuard& operator=(const RuntimeEnvGuard&) = delete;

    void set(const std::string& value) { put(name, value); }
    void unset() { put(name, std::nullopt); }

private:
    static std::optional<std::string> get(const std::string& name);
    static void put(const std::string& name, const std::optional<std::string>& value);

    std::string name;
    std::optional<std::string> saved;
};

} // namespace test
