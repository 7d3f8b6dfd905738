// LaunchSteps.h - the steps of one launch that the Windows and Linux launchers share.
#pragma once

#include "AppLauncher.h"
#include "CfgFile.h"

// True when the launcher must start itself again with the library search
// variable extended. It is not needed when that variable already lists the
// application directory (the process is the restarted one), or when the
// configuration says "win.norestart". Reads the configuration into `cfg` and
// attaches it to the launcher, so that it is read once per process.
bool needRestartLauncher(AppLauncher& launcher, CfgFile& cfg);

// Adds the variable's value joined with `subdirectory` (may be empty) and the
// package name to the configuration lookup directories when the variable has a
// non-empty value. An unset variable is reported at ERROR; nothing is raised.
void addCfgFileLookupDirForEnvVariable(const WideString& packageName, AppLauncher& launcher,
                                       const WideString& variable,
                                       const WideString& subdirectory = WideString());
