// LinuxDll.cpp - loading, referencing and releasing libraries with the dynamic
// loader (only Linux specific code).
#include "Dll.h"

#include <dlfcn.h>

#include "ErrorHandling.h"
#include "LinuxScopedHandle.h"

namespace {

// The loader's own report of its last failure. dlopen with RTLD_NOLOAD does not
// always leave one when the library is simply not loaded.
std::string loaderError(const char* fallback) {
    const char* text = dlerror();
    return text ? std::string(text) : std::string(fallback);
}

void* loadLibrary(const WideString& path) {
    void* const handle = dlopen(tstrings::encodeAnsi(path).c_str(), RTLD_NOW);
    if (!handle) {
        JP_THROW_SYS_ERROR_DESCRIBED(loaderError("the library could not be loaded"),
                                     L"dlopen(" << path << L") failed");
    }
    return handle;
}

} // namespace

Dll::Dll(const WideString& path) : path(path), handle(loadLibrary(path)) {}

Dll::Dll(const Dll& other) : path(other.path) {
    // RTLD_NOLOAD only takes a further reference to a library already loaded.
    handle.reset(dlopen(tstrings::encodeAnsi(path).c_str(), RTLD_NOW | RTLD_NOLOAD));
    if (!handle) {
        JP_THROW_SYS_ERROR_DESCRIBED(loaderError("the library is not loaded in the process"),
                                     L"dlopen(" << path << L") failed");
    }
}

// A Dll may go while an error is being raised; the library owner keeps its code.
void Dll::HandleTraits::close(Handle handle) noexcept {
    LibraryTraits::close(handle);
}

void* Dll::getFunction(const std::string& name, bool raiseIfMissing) const {
    dlerror();
    void* const address = dlsym(handle.get(), name.c_str());
    if (!address && raiseIfMissing) {
        JP_THROW_SYS_ERROR_DESCRIBED(loaderError("the symbol has no address"),
                                     L"dlsym(" << path << L", " << tstrings::decodeUtf8(name)
                                               << L") failed");
    }
    return address;
}
