// ErrorHandling.h - the exception types every part of the launcher raises, the
// failed-system-call error, and the macros that raise them with their source
// position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "MessageText.h"
#include "SourcePosition.h"
#include "tstrings.h"

// Base of every error the launcher raises: the message meant for the user,
// without the source position.
class JpErrorBase {
public:
    virtual const char* plainMessage() const noexcept = 0;

protected:
    // Raised errors are destroyed as what they are, never through this base.
    ~JpErrorBase() = default;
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
        return message && *message ? message : "Unknown exception";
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
// The message is for people; the code is kept for callers that branch on it.
class SysError : public std::runtime_error {
public:
    using ErrorCode = std::uint32_t;

    SysError(const WideString& message, const void* function, ErrorCode code,
             const char* label = "System error");
    // The same for a composed text: anything whose str() gives the wide message (a
    // MessageText, a wide string stream).
    template <class Text, class = decltype(std::declval<const Text&>().str())>
    SysError(const Text& message, const void* function, ErrorCode code,
             const char* label = "System error")
        : SysError(WideString(message.str()), function, code, label) {}

    // For a call that describes its own failure (the dynamic loader's dlerror()
    // on Linux): `description` (UTF-8) stands where the system's text for the
    // code would, in the same framing:
    // "dlopen(x.so) failed. System error [2](system error 2 (x.so: cannot open ...))".
    static SysError describedBy(const WideString& message, ErrorCode code,
                                const std::string& description, const char* label = "System error");
    template <class Text, class = decltype(std::declval<const Text&>().str())>
    static SysError describedBy(const Text& message, ErrorCode code, const std::string& description,
                                const char* label = "System error") {
        return describedBy(WideString(message.str()), code, description, label);
    }

    // The platform's last error value of the calling thread (GetLastError on
    // Windows, errno on Linux).
    static ErrorCode lastErrorCode();

    // The code the failed call left (GetLastError on Windows, errno on Linux).
    ErrorCode code() const noexcept { return errorCode; }
    // The address of the failed function; null when none was named.
    const void* function() const noexcept { return failedFunction; }

private:
    struct ComposedText {};
    SysError(ComposedText, const std::string& text, ErrorCode code)
        : std::runtime_error(text), errorCode(code), failedFunction(nullptr) {}

    ErrorCode errorCode;
    const void* failedFunction;
};

// The codes of the system errors in `error` and in the errors nested in it
// (std::nested_exception), outermost first; empty when there is none.
std::vector<SysError::ErrorCode> systemErrorCodes(const std::exception& error);

// Raises a copy of `error` with `cause` nested in it (std::rethrow_if_nested gives
// it back); without a cause, `error` alone. The copy is still an `Error`, so every
// catch site sees it as before.
template <class Error>
[[noreturn]] void throwWithCause(const Error& error, std::exception_ptr cause) {
    if (!cause) {
        throw error;
    }
    try {
        std::rethrow_exception(cause);
    } catch (...) {
        std::throw_with_nested(error);
    }
}

// Joins two message parts: the first without trailing blanks and the second
// without surrounding blanks, with ". " between them (" " after a punctuation
// mark) when both have text.
std::string combineMessages(const std::string& first, const std::string& second);

// The address of a failed system function as SysError takes it; null when there
// is none to name.
template <class Function> const void* systemFunctionAddress(Function* function) {
    return reinterpret_cast<const void*>(function);
}
inline const void* systemFunctionAddress(std::nullptr_t) {
    return nullptr;
}

// The UTF-8 text of an error message. A NUL unit (from a file's content, say)
// is shown as "\0": the raised texts are C strings, which would end there.
std::string errorMessageText(const WideString& message);

// Raises JpError<std::runtime_error>; `message` is anything a MessageText takes.
#define JP_THROW_MESSAGE(message)                                                                  \
    do {                                                                                           \
        ::MessageText jpMessage_;                                                                  \
        jpMessage_ << message;                                                                     \
        throw ::makeJpError(std::runtime_error(::errorMessageText(jpMessage_.str())),              \
                            JP_SOURCE_POSITION);                                                   \
    } while (false)

// Raises JpError<SysError> for a system call that just failed. The error code is
// read before anything else runs, so building the message cannot overwrite it.
#define JP_THROW_SYS_ERROR(systemFunction, message)                                                \
    do {                                                                                           \
        const ::SysError::ErrorCode jpCode_ = ::SysError::lastErrorCode();                         \
        ::MessageText jpMessage_;                                                                  \
        jpMessage_ << message;                                                                     \
        throw ::makeJpError(                                                                       \
            ::SysError(jpMessage_.str(), ::systemFunctionAddress(systemFunction), jpCode_),        \
            JP_SOURCE_POSITION);                                                                   \
    } while (false)

// Raises JpError<SysError> for a system call that just failed, named once: the
// message is the name as written and "() failed" ("CreateEvent() failed"), the
// address is what the name stands for. `#` takes the name before the headers'
// macros replace it, so with UNICODE (which the Windows build defines) the
// generic name CreateEvent names the function CreateEventW and the message keeps
// "CreateEvent".
#define JP_THROW_SYS_CALL_FAILED(systemFunction)                                                   \
    JP_THROW_SYS_ERROR(systemFunction, #systemFunction L"() failed")

// The same with the call's arguments in the message, `arguments` being anything a
// MessageText takes: JP_THROW_SYS_CALL_FAILED_ARGS(readlink, link) gives
// "readlink(/proc/self/exe) failed".
#define JP_THROW_SYS_CALL_FAILED_ARGS(systemFunction, arguments)                                   \
    JP_THROW_SYS_ERROR(systemFunction, #systemFunction L"(" << arguments << L") failed")

// Raises JpError<SysError> for a call that just failed and describes the failure
// itself; the error code is read first, then `description` is evaluated.
#define JP_THROW_SYS_ERROR_DESCRIBED(description, message)                                         \
    do {                                                                                           \
        const ::SysError::ErrorCode jpCode_ = ::SysError::lastErrorCode();                         \
        const std::string jpDescription_ = (description);                                          \
        ::MessageText jpMessage_;                                                                  \
        jpMessage_ << message;                                                                     \
        throw ::makeJpError(::SysError::describedBy(jpMessage_.str(), jpCode_, jpDescription_),    \
                            JP_SOURCE_POSITION);                                                   \
    } while (false)

// The message of memory running out while the launcher was doing `activity`
// ("reading \"x.cfg\" file", say), and the error that says it.
std::string outOfMemoryText(const WideString& activity);
[[noreturn]] void raiseOutOfMemory(const WideString& activity, const SourcePosition& position);

// Runs `step`. Memory running out there is raised as an error that says so and
// names the activity, which `describe` gives only then, with the caller's
// position; without it the runner could only tell of an unknown error.
template <class Describe, class Step>
auto whileDoing(const SourcePosition& position, Describe describe, Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        // What the step held is released by now, so the message can be made.
        raiseOutOfMemory(describe(), position);
    }
}
