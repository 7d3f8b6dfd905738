// app.h - the application runner: runs the launch function, installs the run's
// log appender and turns a failure into one ERROR record, a last-error message
// and the exit code 1.
#pragma once

#include <exception>
#include <functional>
#include <new>
#include <string>

#include "Log.h"

// The launch of the application; it reports failure only by throwing.
using LaunchFunction = std::function<void()>;

namespace app {

// Runs `launchFunction` and returns 0 when it returns, 1 when it throws. On a
// failure the ERROR record also reaches `lastErrorLogAppender`, or the standard
// error appender of lastErrorLogAppender() when it is null. Lets nothing escape.
int launch(const std::nothrow_t&, const LaunchFunction& launchFunction,
           LogAppender* lastErrorLogAppender);

// True when TARVIK_DEBUG is exactly "true" (letter case matters).
bool isLoggingRequested();

// The message of the failure being reported (UTF-8), or empty outside a failure.
std::string lastErrorMsg();
// The failure being reported, or null outside a failure.
std::exception_ptr lastError();

// Ignores the record and writes lastErrorMsg() and a newline to standard error.
LogAppender& lastErrorLogAppender();

} // namespace app
