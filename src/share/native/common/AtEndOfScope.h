// AtEndOfScope.h - the scope guard that runs undo steps.
#pragma once

#include <utility>

#include "ErrorReporting.h"

// Runs the callable when the scope ends, on every way out, unless released. An
// error from the callable is reported at ERROR and swallowed, so an undo step can
// never replace the error that is unwinding the scope.
// For commit or rollback: arm the guard with the rollback, do the work, and
// release the guard once the work has succeeded.
template <class Callable> class AtEndOfScope {
public:
    explicit AtEndOfScope(Callable callable) : callable(std::move(callable)) {}
    ~AtEndOfScope() {
        if (!armed) {
            return;
        }
        try {
            callable();
        }
        JP_CATCH_ALL
    }
    AtEndOfScope(const AtEndOfScope&) = delete;
    AtEndOfScope& operator=(const AtEndOfScope&) = delete;

    // The callable will not run; the guard does nothing when the scope ends.
    void release() noexcept { armed = false; }

private:
    Callable callable;
    bool armed = true;
};
