// LaunchPlatform.h - what the launch sequence leaves to the platform; each
// platform implements it in its launcher's own file.
#pragma once

#include "tstrings.h"

namespace LaunchPlatform {

// The directories that may hold a user's own configuration of the package, in
// the order searched, before the application directory.
StringArray userCfgFileLookupDirs(const WideString& packageName);

// Starts the launcher again in the environment as it now is, with the same
// arguments, and ends this process with the restarted instance's exit code.
[[noreturn]] void restartLauncher(const WideString& launcherPath, const StringArray& args);

// What this process needs before it loads the runtime whose Java launcher
// library lies at `libraryPath`.
void prepareInProcessStart(const WideString& libraryPath);

} // namespace LaunchPlatform
