// Toolbox.h - small helpers: the scope guard that runs undo steps.
#pragma once

#include <utility>

#include "ErrorReporting.h"

// Runs the callable when the scope ends, on every way out. An error from the
// callable is reported at ERROR and swallowed, so an undo step can never replace
// the error that is unwinding the scope.
template <class Callable> class AtEndOfScope {
public:
    explicit AtEndOfScope(Callable callable) : callable(std::move(callable)) {}
    ~AtEndOfScope() {
        try {
            callable();
        }
        JP_CATCH_ALL
    }
    AtEndOfScope(const AtEndOfScope&) = delete;
    AtEndOfScope& operator=(const AtEndOfScope&) = delete;

private:
    Callable callable;
};
