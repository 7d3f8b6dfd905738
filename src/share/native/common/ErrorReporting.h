// ErrorReporting.h - the catch-all reporters: a caught error becomes one ERROR
// record at the catching site's position.
#pragma once

#include <stdexcept>

#include "SourcePosition.h"
#include "tstrings.h"

void logErrorAt(const SourcePosition& position, const WideString& message);
void reportException(const SourcePosition& position, const std::runtime_error& error);
void reportUnknownException(const SourcePosition& position);

// The two catch clauses of every place that must not let an error pass.
#define JP_CATCH_ALL                                                                               \
    catch (const std::runtime_error& jpError_) {                                                   \
        ::reportException(JP_SOURCE_POSITION, jpError_);                                           \
    }                                                                                              \
    catch (...) {                                                                                  \
        ::reportUnknownException(JP_SOURCE_POSITION);                                              \
    }
