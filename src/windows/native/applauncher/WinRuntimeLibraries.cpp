// WinRuntimeLibraries.cpp - loading the runtime's libraries on Windows: through
// the process's library search directories, else through PATH (only Win32
// specific code).
#include "WinRuntimeLibraries.h"

#include <exception>

#include "AtEndOfScope.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "Log.h"
#include "Platform.h"
#include "PlatformConventions.h"
#include "SysInfo.h"
#include "WinDll.h"
#include "WinHeaders.h"
#include "WinScopedHandle.h"

namespace {

// LOAD_LIBRARY_SEARCH_DEFAULT_DIRS: the application directory, the system
// directory and the directories added with AddDllDirectory.
constexpr DWORD loadLibrarySearchDefaultDirs = 0x00001000;

// AddDllDirectory is resolved at run time: older Windows versions lack it.
using AddDllDirectoryFunction = void*(WINAPI*)(const wchar_t*);

} // namespace

Dll loadDll(const WideString& path) {
    std::exception_ptr firstFailure;
    try {
        return loadDllWithAddDllDirectory(path);
    } catch (const std::exception&) {
        // The second method is the fallback; only its failure is reported, but
        // the first one's error goes with it: its code tells more of the library
        // (a library for another processor) than a PATH that is not set.
        firstFailure = std::current_exception();
    }
    try {
        return loadDllWithAlteredPATH(path);
    } catch (const JpError<SysError>& error) {
        throwWithCause(error, firstFailure);
    } catch (const JpError<std::runtime_error>& error) {
        throwWithCause(error, firstFailure);
    }
}

Dll loadDllWithAddDllDirectory(const WideString& path) {
    LOG_TRACE_FUNCTION();
    const WideString directory = FileUtils::parentPath(path);

    const DllFunction<AddDllDirectoryFunction> addDllDirectory(systemLibrary(L"kernel32.dll"),
                                                               L"AddDllDirectory");
    const AddDllDirectoryFunction add = addDllDirectory;
    // The cookie is not kept: the directory stays a search directory for the rest
    // of the process, for the libraries the JVM loads later too.
    if (!add(directory.c_str())) {
        JP_THROW_SYS_ERROR(add, L"AddDllDirectory(" << directory << L") failed");
    }
    LOG_TRACE(L"AddDllDirectory(" << directory << L"): OK");

    const ScopedModule preloaded(
        LoadLibraryExW(path.c_str(), nullptr, loadLibrarySearchDefaultDirs));
    LOG_TRACE(L"LoadLibraryEx(" << path << L", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS): "
                                << static_cast<const void*>(preloaded.get()));
    // With the library already loaded this only takes a reference; otherwise it
    // is an ordinary load of its own.
    return Dll(path);
}

Dll loadDllWithAlteredPATH(const WideString& path) {
    LOG_TRACE_FUNCTION();
    const WideString variable = Platform::facts.librarySearchVariable;
    const WideString oldPath = SysInfo::envVariable(variable);
    const WideString newPath =
        PlatformConventions::appendToSearchList(oldPath, FileUtils::parentPath(path));
    SysInfo::setEnvVariable(variable, newPath);
    LOG_TRACE(L"New value of PATH: " << newPath);
    const AtEndOfScope restorePath(
        [&variable, &oldPath] { SysInfo::setEnvVariable(variable, oldPath); });
    return Dll(path);
}
