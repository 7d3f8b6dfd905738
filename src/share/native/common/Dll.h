// Dll.h - owned references to loaded dynamic libraries, and entry points resolved
// from them that keep their library loaded.
#pragma once

#include <string>
#include <utility>

#include "ScopedResource.h"
#include "tstrings.h"

// One reference to a loaded library, released when the object goes. The path (or
// file name) it was loaded by names it in messages and takes further references.
// Moving hands the reference over; a moved-from Dll holds none and may only be
// destroyed or assigned to.
class Dll {
public:
    using Handle = void*;

    // Loads the library by the path with the system's default search order.
    explicit Dll(const WideString& path);
    // Takes one more reference to the module the other holds, by its path; the
    // module must still be loaded in the process.
    Dll(const Dll& other);
    Dll& operator=(const Dll&) = delete;
    Dll(Dll&&) noexcept = default;
    Dll& operator=(Dll&&) noexcept = default;

    const WideString& filePath() const { return path; }

    // The address of the named entry point (UTF-8 name). A missing one raises when
    // `raiseIfMissing` is set and gives null otherwise.
    void* getFunction(const std::string& name, bool raiseIfMissing) const;

private:
    // Releases one reference with the platform's loader; each platform's library
    // source defines `close`, keeping the thread's last error.
    struct HandleTraits : NullMeansNoneTraits<Handle> {
        static void close(Handle handle) noexcept;
    };

    WideString path;
    ScopedResource<HandleTraits> handle;
};

// A typed entry point resolved from a library. It holds its own reference to the
// library, so the entry point stays valid as long as this object lives: a
// temporary Dll is taken over, a named one is copied (one more reference).
template <class T> class DllFunction {
public:
    // Resolves the entry point; a missing one raises.
    DllFunction(Dll library, const WideString& name)
        : library(std::move(library)),
          address(
              reinterpret_cast<T>(this->library.getFunction(tstrings::encodeUtf8(name), true))) {}

    operator T() const { return address; }

private:
    Dll library;
    T address;
};
