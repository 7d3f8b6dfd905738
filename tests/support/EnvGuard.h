// EnvGuard.h - sets or clears environment variables for a test and puts the old
// values back afterwards.
#pragma once

#include <optional>
#include <vector>

#include "SysInfo.h"

namespace test {

// Records a variable's present state before each change, and on destruction undoes the changes
// from newest to oldest.
class EnvGuard {
public:
    EnvGuard() = default;
    ~EnvGuard() {
        // Backwards, because a name changed twice has two entries: unset, then set to "1" and "2",
        // it saves no value and "1"; undoing "1" first leaves it unset again.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            restore(it->first, it->second);
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    void set(const WideString& name, const WideString& value) {
        remember(name);
        SysInfo::setEnvVariable(name, value);
    }
    void unset(const WideString& name) {
        remember(name);
        clear(name);
    }

private:
    void remember(const WideString& name) {
        // Stays empty for an unset variable, so that restore clears it instead of setting an empty
        // text.
        std::optional<WideString> value;
        if (SysInfo::hasEnvVariable(name)) {
            value = SysInfo::envVariable(name);
        }
        saved.emplace_back(name, value);
    }
    static void restore(const WideString& name, const std::optional<WideString>& value) {
        if (value) {
            SysInfo::setEnvVariable(name, *value);
        } else {
            clear(name);
        }
    }
    static void clear(const WideString& name);

    std::vector<std::pair<WideString, std::optional<WideString>>> saved;
};

} // namespace test
