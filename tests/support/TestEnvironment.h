// TestEnvironment.h - sets or removes process environment variables for the
// length of a test and puts the earlier state back afterwards.
#pragma once

#include <optional>

#include "tstrings.h"

namespace test {

// The platform's own environment calls, so that tests do not depend on the
// code under test to set up or restore the environment (per platform).
std::optional<WideString> environmentValue(const WideString& name);
void setEnvironmentValue(const WideString& name, const std::optional<WideString>& value);

// Gives the variable the value, or removes it for std::nullopt, until the object
// goes; then the variable has its earlier value again, or is removed again.
class ScopedEnvVariable {
public:
    ScopedEnvVariable(const WideString& name, const std::optional<WideString>& value)
        : name(name), saved(environmentValue(name)) {
        setEnvironmentValue(name, value);
    }
    ~ScopedEnvVariable() { setEnvironmentValue(name, saved); }
    ScopedEnvVariable(const ScopedEnvVariable&) = delete;
    ScopedEnvVariable& operator=(const ScopedEnvVariable&) = delete;

private:
    WideString name;
    std::optional<WideString> saved;
};

} // namespace test
