// WinDll.cpp - loading, referencing and releasing libraries with the Windows
// loader (only Win32 specific code).
#include "WinDll.h"

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "WinHeaders.h"
#include "WinScopedHandle.h"
#include "WinSysInfo.h"

namespace {

HMODULE loadLibrary(const WideString& path) {
    const HMODULE handle = LoadLibraryW(path.c_str());
    if (!handle) {
        JP_THROW_SYS_CALL_FAILED_ARGS(LoadLibraryW, path);
    }
    return handle;
}

} // namespace

Dll::Dll(const WideString& path) : path(path), handle(loadLibrary(path)) {}

Dll::Dll(const Dll& other) : path(other.path) {
    HMODULE module = nullptr;
    // Flags 0: the module's reference count goes up, as a load would do.
    if (!GetModuleHandleExW(0, path.c_str(), &module)) {
        JP_THROW_SYS_CALL_FAILED_ARGS(GetModuleHandleExW, path);
    }
    handle.reset(module);
}

// A Dll may go while an error is being raised; the module owner keeps its code.
void Dll::HandleTraits::close(Handle handle) noexcept {
    ModuleTraits::close(static_cast<HMODULE>(handle));
}

void* Dll::getFunction(const std::string& name, bool raiseIfMissing) const {
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(handle.get()), name.c_str());
    if (!address && raiseIfMissing) {
        JP_THROW_SYS_CALL_FAILED_ARGS(GetProcAddress, path << L", " << tstrings::decodeUtf8(name));
    }
    return reinterpret_cast<void*>(address);
}

Dll systemLibrary(const WideString& fileName) {
    return Dll(FileUtils::joinPath(SysInfo::systemDirectory(), fileName));
}
