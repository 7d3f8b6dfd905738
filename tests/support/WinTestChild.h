// WinTestChild.h - children of the Windows tests: the test program itself, started
// in child mode, in which its entry (WinTestMain.cpp) checks the arguments it
// received and exits with the code it is given before any test runs (only Win32
// specific code).
#pragma once

#include "EnvGuard.h"
#include "WinHeaders.h"

namespace test {

// The exit code of a child that received other arguments than expected.
constexpr DWORD childSawOtherArguments = 97;

WideString thisExecutablePath();

// The arguments' units as hex digits, each argument ended by ";", so that no
// quoting rule is involved in the way they reach the child.
WideString encodeArguments(const StringArray& args);
StringArray decodeArguments(const WideString& text);

// The value of a variable; empty when it is not set.
WideString envValue(const WideString& name);

// The environment that children started by a test inherit: it puts them in
// child mode, expecting the program path and arguments given here.
class ChildEnvironment {
public:
    ChildEnvironment(const WideString& program, const StringArray& args, DWORD exitCode);

private:
    EnvGuard environment;
};

// In child mode (see ChildEnvironment): compares the command line, split as every
// Windows program splits it, with the expected vector and exits with the code
// asked for. Returns at once outside child mode.
void runAsChildWhenAsked();

} // namespace test
