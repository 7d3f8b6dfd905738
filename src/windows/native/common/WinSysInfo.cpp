// WinSysInfo.cpp - process queries and settings on Windows: arguments, module and
// executable paths, environment, system directory (only Win32 specific code).
#include "WinSysInfo.h"

#include <algorithm>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "Log.h"
#include "WinFileUtils.h"
#include "WinHeaders.h"
#include "WinScopedHandle.h"

#include <shellapi.h>

namespace {

constexpr DWORD initialEnvBufferSize = 10;
constexpr DWORD initialPathBufferSize = 260;

WideString getModulePath(HMODULE module) {
    std::wstring buffer(initialPathBufferSize, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            JP_THROW_SYS_ERROR(GetModuleFileNameW, L"GetModuleFileName failed");
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Reads a variable. With `notSet` given, an unset or unreadable variable sets it
// and gives the empty text; without it, that raises.
WideString getEnvVariableImpl(const WideString& name, bool* notSet) {
    std::wstring buffer(initialEnvBufferSize, L'\0');
    SetLastError(0);
    DWORD count = GetEnvironmentVariableW(name.c_str(), &buffer[0], initialEnvBufferSize);
    DWORD error = GetLastError();
    if (error == ERROR_ENVVAR_NOT_FOUND) {
        if (notSet) {
            *notSet = true;
            return WideString();
        }
        JP_THROW_SYS_ERROR(GetEnvironmentVariableW,
                           L"GetEnvironmentVariable(" << name << L") failed. Variable not set");
    }
    if (count > buffer.size()) {
        // The count includes the terminating zero.
        buffer.assign(count, L'\0');
        SetLastError(0);
        count =
            GetEnvironmentVariableW(name.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()));
        error = GetLastError();
        if (error != 0) {
            if (notSet) {
                *notSet = true;
                return WideString();
            }
            JP_THROW_SYS_CALL_FAILED_ARGS(GetEnvironmentVariable, name);
        }
    }
    if (notSet) {
        *notSet = false;
    }
    return WideString(buffer.c_str());
}

WideString getSystemDirImpl(UINT(WINAPI* query)(LPWSTR, UINT), const char* label) {
    std::wstring buffer(initialPathBufferSize, L'\0');
    for (int attempt = 0; attempt != 2; ++attempt) {
        const UINT result = query(&buffer[0], static_cast<UINT>(buffer.size()));
        if (result == 0) {
            JP_THROW_SYS_ERROR(query, label << L" failed");
        }
        if (result < buffer.size()) {
            buffer.resize(result);
            return FileUtils::trimTrailingSeparators(buffer);
        }
        buffer.assign(result + 1, L'\0');
    }
    // No blank after "from": the established text, matched as it stands by what
    // reads these messages.
    JP_THROW_MESSAGE(L"Unexpected reply from" << label);
}

// The name of the file or directory at `path` as the directory lists it, which
// for a short alias is the name it stands for; `given` when it cannot be found.
WideString ownNameOf(const WideString& path, const WideString& given) {
    WIN32_FIND_DATAW found{};
    const ScopedFindHandle search(FindFirstFileW(
        (path.size() >= MAX_PATH ? FileUtils::extendedLengthPath(path) : path).c_str(), &found));
    return search ? WideString(found.cFileName) : given;
}

} // namespace

namespace SysInfo {

StringArray getCommandArgs(ArgvZeroPolicy policy) {
    int count = 0;
    const ScopedLocalMemory<LPWSTR> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!arguments) {
        JP_THROW_SYS_ERROR(CommandLineToArgvW, L"CommandLineToArgvW failed");
    }
    StringArray result;
    for (int i = policy == DropProgramName ? 1 : 0; i < count; ++i) {
        result.emplace_back(arguments.get()[i]);
    }
    return result;
}

// A launcher started by its short path (the restart of one installed beyond
// MAX_PATH is) takes the path it was installed at: its configuration file and
// the caption of its box are named after its file's own name, and the Java
// application, which handles long paths, gets the directories' own names too.
WideString executablePath() {
    return withLongNames(FileUtils::toAbsolutePath(getModulePath(nullptr)));
}

// Each alias is looked up by itself, as GetLongPathNameW does: that call needs the
// "\\?\" prefix for a long form beyond MAX_PATH, which Wine's returns unchanged.
WideString withLongNames(const WideString& path) {
    // Only an alias holds a tilde; other names need no look-up.
    if (path.find(L'~') == WideString::npos) {
        return path;
    }
    WideString result;
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(path.find_first_of(L"\\/", start), path.size());
        const WideString name = path.substr(start, end - start);
        result += name.find(L'~') == WideString::npos ? name : ownNameOf(result + name, name);
        if (end == path.size()) {
            return result;
        }
        result += path[end];
        start = end + 1;
    }
}

WideString envVariable(const WideString& name) {
    return getEnvVariableImpl(name, nullptr);
}

WideString envVariableOrDefault(const WideString& name, const WideString& fallback) {
    bool notSet = false;
    WideString value = getEnvVariableImpl(name, &notSet);
    return notSet ? fallback : value;
}

bool hasEnvVariable(const WideString& name) {
    wchar_t unit = L'\0';
    SetLastError(0);
    GetEnvironmentVariableW(name.c_str(), &unit, 1);
    return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

void setEnvVariable(const WideString& name, const WideString& value) {
    if (!SetEnvironmentVariableW(name.c_str(), value.c_str())) {
        JP_THROW_SYS_CALL_FAILED_ARGS(SetEnvironmentVariable, name << L", " << value);
    }
}

void unsetEnvVariable(const WideString& name) {
    if (!SetEnvironmentVariableW(name.c_str(), nullptr) &&
        GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
        JP_THROW_SYS_CALL_FAILED_ARGS(SetEnvironmentVariable, name << L", NULL");
    }
}

WideString systemDirectory() {
    return getSystemDirImpl(GetSystemDirectoryW, "GetSystemDirectory");
}

ModuleHandle getCurrentModuleHandle() {
    HMODULE module = nullptr;
    // The address of this very function names the module that holds our code.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&getCurrentModuleHandle), &module)) {
        JP_THROW_SYS_ERROR(GetModuleHandleExW, L"GetModuleHandleExW failed");
    }
    return module;
}

WideString currentModulePath() {
    return getModulePath(static_cast<HMODULE>(getCurrentModuleHandle()));
}

bool moduleOfAddress(const void* address, ModuleHandle& module) {
    HMODULE found = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &found)) {
        module = found;
        return true;
    }
    LOG_WARNING(L"GetModuleHandleEx() failed for " << address << L" address.");
    return false;
}

} // namespace SysInfo
