// LaunchSteps.h - the steps of one launch that the Windows and Linux launchers share.
#pragma once

#include <memory>

#include "AppLauncher.h"
#include "CfgFile.h"
#include "JvmLauncher.h"

// Where the parts of the image lie for a launcher at `launcherPath`.
struct ImageLayout {
    WideString root;
    WideString appDir;
    WideString runtimeDir;
};
ImageLayout imageLayoutOf(const WideString& launcherPath);

// The launcher set up for the image around the running executable: image root,
// application directory, default runtime directory, the runtime's launcher
// library candidates and the library search variable. `packageName` receives
// the name from the application directory's package file. An instance that a
// launcher restarted is marked so, whatever the library search variable holds.
AppLauncher launcherForImage(const WideString& libEnvVariableName, WideString& packageName);

// Decides on the restart and builds the launch description, then hands it to
// `restart`, which does not return, or to `startInProcess`. Before a restart the
// environment is marked so that the restarted instance knows itself.
void launchConfigured(AppLauncher& launcher, void (*restart)(std::unique_ptr<Jvm>),
                      void (*startInProcess)(const Jvm&));

// Loads the runtime's launcher library, with a splash screen also the runtime's
// JVM and splash screen libraries, and runs the JVM in this process.
void loadRuntimeAndLaunch(const Jvm& jvm);

// True when the launcher must start itself again with the library search
// variable extended. It is not needed when the launcher is the restarted
// instance, when that variable already lists the application directory (the
// process is the restarted one), or when the
// configuration says "win.norestart". Reads the configuration into `cfg` and
// attaches it to the launcher, so that it is read once per process.
bool needRestartLauncher(AppLauncher& launcher, CfgFile& cfg);

// Adds the variable's value joined with `subdirectory` (may be empty) and the
// package name to the configuration lookup directories when the variable has a
// non-empty value. An unset variable is reported at ERROR; nothing is raised.
void addCfgFileLookupDirForEnvVariable(const WideString& packageName, AppLauncher& launcher,
                                       const WideString& variable,
                                       const WideString& subdirectory = WideString());
