// StartFailure.h - what a failed start was doing when it failed, carried inside
// the raised error, so that the failure box can say in plain words what went
// wrong and what to do, without reading the error's text.
#pragma once

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "ErrorHandling.h"
#include "tstrings.h"

struct StartFailure {
    enum class Kind {
        // The runtime directory holds no Java launcher library.
        RuntimeMissing,
        // A library of the runtime would not load.
        RuntimeUnloadable,
        // The launcher configuration is missing or cannot be read.
        ConfigurationUnusable,
        // JLI_Launch returned a failure: the Java runtime refused the start.
        JvmRefused,
        // The launcher's own path is too long to start it again.
        InstallPathTooLong,
        // The Java runtime's own refusals, which it reports before it ends the
        // process: the main class (subject) is not in the class path or jar
        // (context); a JVM option (subject) of the configuration file (context)
        // is refused; the JVM cannot be made with the configuration's options
        // (context); the main jar (subject) cannot be read.
        MainClassMissing,
        JvmOptionRefused,
        JvmNotCreated,
        MainJarMissing,
        // The Java runtime ended the process with its fatal-error report.
        JvmCrashed,
    };

    Kind kind;
    // The directory or file concerned: the runtime directory, the library, the
    // configuration file, the launcher.
    WideString subject;
    // The system error codes of the failure, outermost first.
    std::vector<SysError::ErrorCode> codes;
    // For InstallPathTooLong: the path's length and the most that is accepted.
    size_t length = 0;
    size_t limit = 0;
    // Where the subject was looked for, for the runtime's refusals.
    WideString context = WideString();
};

// The StartFailure nested in a raised error, if any.
std::optional<StartFailure> findStartFailure(const std::exception& error);
std::optional<StartFailure> findStartFailure(const std::exception_ptr& error);

// Raises `error` (a JpError) as itself, with `failure` nested in it; the codes of
// `error` and of what is nested in it go into the failure.
template <class Error>
[[noreturn]] void raiseAsStartFailure(const Error& error, StartFailure failure) {
    failure.codes = systemErrorCodes(error);
    throwWithCause(error, std::make_exception_ptr(std::move(failure)));
}

// Runs `work`; an error it raises leaves as before, with a StartFailure of this
// kind and subject nested in it unless it carries one already.
template <class Work>
auto explainFailure(StartFailure::Kind kind, const WideString& subject, Work work)
    -> decltype(work()) {
    try {
        return work();
    } catch (const JpError<SysError>& error) {
        if (findStartFailure(error)) {
            throw;
        }
        raiseAsStartFailure(error, StartFailure{kind, subject, {}});
    } catch (const JpError<std::runtime_error>& error) {
        if (findStartFailure(error)) {
            throw;
        }
        raiseAsStartFailure(error, StartFailure{kind, subject, {}});
    }
}

// Raises JpError<std::runtime_error> with a StartFailure of this kind and subject.
#define JP_THROW_START_FAILURE(kind, subject, message)                                             \
    do {                                                                                           \
        ::MessageText jpMessage_;                                                                  \
        jpMessage_ << message;                                                                     \
        ::raiseAsStartFailure(                                                                     \
            ::makeJpError(std::runtime_error(::errorMessageText(jpMessage_.str())),                \
                          JP_SOURCE_POSITION),                                                     \
            ::StartFailure{kind, subject, {}});                                                    \
    } while (false)
