// LaunchSequence.h - one start of the launcher, from the image around the
// executable to the JVM running in this process or the launcher restarted.
#pragma once

#include "tstrings.h"

class AppLauncher;
class CfgFile;
class Jvm;

// Runs the launch: image layout, package name, per-user lookup directories,
// configuration, restart decision, then the restart (which does not return) or
// the JVM start in this process, which returns when the Java application ends.
// `launcherPath` is the absolute path of the running executable, `args` its
// arguments without the program name.
void launchApp(const WideString& launcherPath, const StringArray& args);

// Where the parts of the image lie for a launcher at `launcherPath`.
struct ImageLayout {
    WideString root;
    WideString appDir;
    WideString runtimeDir;
};
ImageLayout imageLayoutOf(const WideString& launcherPath);

// True when the launcher must start itself again with the library search
// variable extended. It is not needed when the launcher is the restarted
// instance, when that variable already lists the application directory (the
// process is the restarted one), or when the configuration says
// "win.norestart" in `cfg`, the launcher's configuration.
bool needRestartLauncher(const AppLauncher& launcher, const CfgFile& cfg);

// Loads the runtime's launcher library, with a splash screen also the runtime's
// JVM and splash screen libraries, and runs the JVM in this process.
void loadRuntimeAndLaunch(const Jvm& jvm);

// The directories that may hold a user's own configuration of the package, from
// the platform's roots whose variables are set and not empty, in their order.
StringArray userCfgFileLookupDirs(const WideString& packageName);
