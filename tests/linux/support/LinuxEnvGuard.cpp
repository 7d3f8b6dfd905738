// LinuxEnvGuard.cpp - removing an environment variable on Linux, for tests.
#include "EnvGuard.h"

#include <cstdlib>

#include "tstrings.h"

void test::EnvGuard::clear(const WideString& name) {
    unsetenv(tstrings::encodeAnsi(name).c_str());
}
