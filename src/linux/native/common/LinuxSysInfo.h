// LinuxSysInfo.h - the Linux-only process set-up (only Linux specific code).
#pragma once

#include <string>
#include <vector>

#include "SysInfo.h"

namespace SysInfo {

// Records the arguments that main() received; getCommandArgs returns them from
// then on. Without it, getCommandArgs reads the process's own command line.
void recordCommandArgs(int argc, char** argv);

// The arguments, program name included, as the process received them, bytes
// unchanged.
std::vector<std::string> commandArgBytes();

} // namespace SysInfo
