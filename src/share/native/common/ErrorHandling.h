// ErrorHandling.h - the exception types every part of the launcher raises, the
// failed-system-call error, and the catch-all reporters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tstrings.h"

// Where an error is raised or caught. `function` holds the compiler's signature
// text of the function (or an explicit qualified name); functionName() reduces it
// to the qualified name that messages and records show.
struct SourcePosition {
    const char* file;
    const char* function;
    int line;

    std::string functionName() const;
};

// The qualified name ("Foo::bar") of a compiler signature text such as
// "virtual int Foo::bar(int) const", the same from GCC's and Clang's texts: a
// lambda is named by its enclosing function, a member of a class template by
// the template's parameters ("AtEndOfScope<Callable>::~AtEndOfScope"), types
// as GCC spells them; unnamed namespaces are left out, and a text without a
// parameter list is returned as it is.
std::string qualifiedFunctionName(const char* signature);

// A type as GCC spells it, where Clang binds '*' and '&' to what follows:
// "void *(*)(const char *)" becomes "void* (*)(const char*)".
std::string normalTypeSpelling(std::string type);

#define JP_SOURCE_POSITION (::SourcePosition{__FILE__, __PRETTY_FUNCTION__, __LINE__})

// Base of every error the launcher raises: the message meant for the user,
// without the source position.
class JpErrorBase {
public:
    virtual ~JpErrorBase() = default;
    virtual const char* plainMessage() const noexcept = 0;
};

std::string composeErrorMessage(const std::string& message, const SourcePosition& position);

// The raised form of an error: Base (std::runtime_error or SysError) holds the
// plain message; what() returns it prefixed with the source position, as in
// "Foo(61) at Foo::bar(): M".
template <class Base> class JpError : public JpErrorBase, public Base {
public:
    JpError(const Base& error, const SourcePosition& position)
        : Base(error), composedMessage(composeErrorMessage(error.what(), position)) {}

    const char* what() const noexcept override { return composedMessage.c_str(); }

    const char* plainMessage() const noexcept override {
        const char* message = Base::what();
        return message ? message : "Unknown exception";
    }

private:
    std::string composedMessage;
};

template <class Base> JpError<Base> makeJpError(const Base& error, const SourcePosition& position) {
    return JpError<Base>(error, position);
}

// The C library's description of its current error number (errno) as UTF-8, or
// the empty text when it has none.
std::string runtimeErrorText();

// A failed system call. The message is composed from what failed, the label, the
// error code and the system's description of that code, e.g.
// "LoadLibraryW(x.dll) failed. System error [126](system error 126 (...))".
class SysError : public std::runtime_error {
public:
    using ErrorCode = std::uint32_t;

    SysError(const std::wostringstream& message, const void* function, ErrorCode code,
             const char* label = "System error");

    // For a call that describes its own failure (the dynamic loader's dlerror()
    // on Linux): `description` (UTF-8) stands where the system's text for the
    // code would, in the same framing:
    // "dlopen(x.so) failed. System error [2](system error 2 (x.so: cannot open ...))".
    static SysError describedBy(const std::wostringstream& message, ErrorCode code,
                                const std::string& description, const char* label = "System error");

    // The platform's last error value of the calling thread (GetLastError on
    // Windows, errno on Linux).
    static ErrorCode lastErrorCode();

private:
    struct ComposedText {};
    SysError(ComposedText, const std::string& text) : std::runtime_error(text) {}
};

// The system's description of an error code on one line, without trailing blanks
// or full stops; "No description available" when the system has none. `module`
// may name a module whose message table is asked first (Windows).
WideString formatSystemMessage(SysError::ErrorCode code, void* module);
// "system error N (description)".
WideString describeSystemError(SysError::ErrorCode code, void* module);
// Replaces control units with blanks and drops trailing blanks and full stops,
// never the first unit.
WideString tidySystemMessage(WideString text);
// Finds the module that holds the address; logs a WARNING and returns false when
// there is none.
bool moduleOfAddress(const void* address, void*& module);

std::string makeMessage(const std::string& message, const char* label, const void* function,
                        SysError::ErrorCode code);
std::string combineMessages(const std::string& first, const std::string& second);

// Catch-all reporters: one ERROR record each, at the catching site's position.
void logErrorAt(const SourcePosition& position, const WideString& message);
void reportException(const SourcePosition& position, const std::runtime_error& error);
void reportUnknownException(const SourcePosition& position);

// The address of a failed system function as SysError takes it; null when there
// is none to name.
template <class Function> const void* systemFunctionAddress(Function* function) {
    return reinterpret_cast<const void*>(function);
}
inline const void* systemFunctionAddress(std::nullptr_t) {
    return nullptr;
}

// Raises JpError<std::runtime_error>; `message` is anything a wide stream takes.
#define JP_THROW_MESSAGE(message)                                                                  \
    do {                                                                                           \
        std::wostringstream jpMessage_;                                                            \
        jpMessage_ << message;                                                                     \
        throw ::makeJpError(std::runtime_error(::tstrings::encodeUtf8(jpMessage_.str())),          \
                            JP_SOURCE_POSITION);                                                   \
    } while (false)

// Raises JpError<SysError> for a system call that just failed. The error code is
// read before anything else runs, so building the message cannot overwrite it.
#define JP_THROW_SYS_ERROR(systemFunction, message)                                                \
    do {                                                                                           \
        const ::SysError::ErrorCode jpCode_ = ::SysError::lastErrorCode();                         \
        std::wostringstream jpMessage_;                                                            \
        jpMessage_ << message;                                                                     \
        throw ::makeJpError(                                                                       \
            ::SysError(jpMessage_, ::systemFunctionAddress(systemFunction), jpCode_),              \
            JP_SOURCE_POSITION);                                                                   \
    } while (false)

// Raises JpError<SysError> for a call that just failed and describes the failure
// itself; the error code is read first, then `description` is evaluated.
#define JP_THROW_SYS_ERROR_DESCRIBED(description, message)                                         \
    do {                                                                                           \
        const ::SysError::ErrorCode jpCode_ = ::SysError::lastErrorCode();                         \
        const std::string jpDescription_ = (description);                                          \
        std::wostringstream jpMessage_;                                                            \
        jpMessage_ << message;                                                                     \
        throw ::makeJpError(::SysError::describedBy(jpMessage_, jpCode_, jpDescription_),          \
                            JP_SOURCE_POSITION);                                                   \
    } while (false)

// The two catch clauses of every place that must not let an error pass.
#define JP_CATCH_ALL                                                                               \
    catch (const std::runtime_error& jpError_) {                                                   \
        ::reportException(JP_SOURCE_POSITION, jpError_);                                           \
    }                                                                                              \
    catch (...) {                                                                                  \
        ::reportUnknownException(JP_SOURCE_POSITION);                                              \
    }
