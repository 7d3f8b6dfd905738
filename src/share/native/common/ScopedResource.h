// ScopedResource.h - the one owner of a system resource, made from the resource's
// traits: its value type, the value that means "none" and its close function.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

// Owns one resource and closes it when destroyed or given another one; move-only.
// The traits say what the resource is:
//   using Value = ...;                        the handle type
//   static Value invalid() noexcept;          the value an empty owner holds
//   static bool isValid(Value) noexcept;      whether a value needs closing
//   static void close(Value) noexcept;        closes a valid value
// A close function keeps the calling thread's last error code as it was (errno,
// and on Windows GetLastError): an owner that goes out of scope between a failed
// call and the reading of its error code must not overwrite that code.
template <class Traits> class ScopedResource {
public:
    using Value = typename Traits::Value;

    ScopedResource() noexcept : value(Traits::invalid()) {}
    explicit ScopedResource(Value value) noexcept : value(value) {}
    ~ScopedResource() { close(); }

    ScopedResource(ScopedResource&& other) noexcept : value(other.release()) {}
    ScopedResource& operator=(ScopedResource&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ScopedResource(const ScopedResource&) = delete;
    ScopedResource& operator=(const ScopedResource&) = delete;

    Value get() const noexcept { return value; }
    bool isValid() const noexcept { return Traits::isValid(value); }
    explicit operator bool() const noexcept { return isValid(); }

    // Closes the resource held so far, unless it is the new one, and holds the new one.
    void reset(Value newValue = Traits::invalid()) noexcept {
        if (newValue != value) {
            close();
            value = newValue;
        }
    }

    // Gives the resource away without closing it; the owner then holds nothing.
    [[nodiscard]] Value release() noexcept { return std::exchange(value, Traits::invalid()); }

private:
    void close() noexcept {
        if (Traits::isValid(value)) {
            Traits::close(value);
        }
        value = Traits::invalid();
    }

    Value value;
};

// Traits of a resource whose "none" is the null pointer.
template <class Pointer> struct NullMeansNoneTraits {
    using Value = Pointer;
    static constexpr Value invalid() noexcept { return nullptr; }
    static constexpr bool isValid(Value value) noexcept { return value != nullptr; }
};

// A block from malloc (or calloc, realloc), released with free.
template <class T> struct HeapBlockTraits : NullMeansNoneTraits<T*> {
    static void close(T* block) noexcept {
        const int pendingError = errno;
        std::free(block);
        errno = pendingError;
    }
};

template <class T> using ScopedHeapBlock = ScopedResource<HeapBlockTraits<T>>;

// A C library stream from fopen, closed with fclose.
struct CFileTraits : NullMeansNoneTraits<std::FILE*> {
    static void close(std::FILE* file) noexcept {
        const int pendingError = errno;
        std::fclose(file);
        errno = pendingError;
    }
};

using ScopedCFile = ScopedResource<CFileTraits>;
