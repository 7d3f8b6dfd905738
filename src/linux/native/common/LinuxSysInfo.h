// LinuxSysInfo.h - the Linux-only process set-up (only Linux specific code).
#pragma once

#include "SysInfo.h"

namespace SysInfo {

// Records the arguments that main() received; getCommandArgs returns them from
// then on. Without it, getCommandArgs reads the process's own command line.
void recordCommandArgs(int argc, char** argv);

} // namespace SysInfo
