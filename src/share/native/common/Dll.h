// Dll.h - owned references to loaded dynamic libraries, and entry points resolved
// from them that keep their library loaded.
#pragma once

#include <string>

#include "tstrings.h"

// One reference to a loaded library, released when the object goes. The path (or
// file name) it was loaded by names it in messages and takes further references.
class Dll {
public:
    using Handle = void*;

    // Picks the Windows system directory as the library's place. Only the Windows
    // build defines the constructor that takes it; Linux has no such directory.
    struct SystemDirectoryTag {};

    // Loads the library by the path with the system's default search order.
    explicit Dll(const WideString& path);
    // Loads the named library from the Windows system directory by its full path.
    Dll(SystemDirectoryTag, const WideString& fileName);
    // Takes one more reference to the module the other holds, by its path; the
    // module must still be loaded in the process.
    Dll(const Dll& other);
    Dll& operator=(const Dll&) = delete;
    ~Dll();

    const WideString& filePath() const { return path; }

    // The address of the named entry point (UTF-8 name). A missing one raises when
    // `raiseIfMissing` is set and gives null otherwise.
    void* getFunction(const std::string& name, bool raiseIfMissing) const;

private:
    WideString path;
    Handle handle;
};

namespace DllFunctionSupport {

// Raises "NAME() function is not available in PATH" with the conversion operator
// named after the instance's type, taken from the compiler's `signature` text.
[[noreturn]] void raiseNotAvailable(const std::string& name, const WideString& libraryPath,
                                    const char* signature);

// The name a DllFunction conversion operator goes by in error positions, e.g.
// "DllFunction<void*>::operator void*".
std::string conversionOperatorName(const char* signature);

} // namespace DllFunctionSupport

// A typed entry point resolved from a library. It holds its own reference to the
// library, so the entry point stays valid as long as this object lives.
template <class T> class DllFunction {
public:
    // Resolves the entry point; a missing one raises.
    DllFunction(const Dll& library, const WideString& name)
        : library(library), address(), name(tstrings::encodeUtf8(name)) {
        address = reinterpret_cast<T>(this->library.getFunction(this->name, true));
    }
    DllFunction(const DllFunction&) = delete;
    DllFunction& operator=(const DllFunction&) = delete;

    operator T() const {
        if (!address) {
            DllFunctionSupport::raiseNotAvailable(name, library.filePath(), __PRETTY_FUNCTION__);
        }
        return address;
    }

private:
    Dll library;
    T address;
    std::string name;
};
