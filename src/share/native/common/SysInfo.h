// SysInfo.h - queries and settings of the running process: arguments, executable
// and module paths, environment.
#pragma once

#include "tstrings.h"

namespace SysInfo {

enum ArgvZeroPolicy { KeepProgramName = 0, DropProgramName = 1 };

// The process's command-line arguments, split by the platform's rules (Windows)
// or as main() received them (Linux).
StringArray getCommandArgs(ArgvZeroPolicy policy);

// Absolute path of the process's executable file.
WideString executablePath();

// The variable's value; raises "GetEnvironmentVariable(NAME) failed. Variable
// not set" when it is not set. A variable set to the empty text is set.
WideString envVariable(const WideString& name);
WideString envVariableOrDefault(const WideString& name, const WideString& fallback);
bool hasEnvVariable(const WideString& name);
void setEnvVariable(const WideString& name, const WideString& value);
// Removes the variable from the process environment; nothing happens when it is
// not set.
void unsetEnvVariable(const WideString& name);

// The module that holds the launcher code, and its file path.
using ModuleHandle = void*;
ModuleHandle getCurrentModuleHandle();
WideString currentModulePath();

// Finds the module that holds the address; logs a WARNING and returns false when
// there is none.
bool moduleOfAddress(const void* address, ModuleHandle& module);

} // namespace SysInfo
