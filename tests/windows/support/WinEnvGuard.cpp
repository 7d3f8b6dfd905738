// WinEnvGuard.cpp - removing an environment variable on Windows, for tests.
#include "EnvGuard.h"

#include "WinHeaders.h"

void test::EnvGuard::clear(const WideString& name) {
    SetEnvironmentVariableW(name.c_str(), nullptr);
}
