// LaunchSequence.h - one start of the launcher, from the image around the
// executable to the JVM running in this process or the launcher restarted.
#pragma once

#include <memory>

#include "CfgFile.h"
#include "JvmLauncher.h"
#include "LaunchObserver.h"
#include "tstrings.h"

class AppLauncher;

// Where the parts of the image lie for a launcher at `launcherPath`.
struct ImageLayout {
    WideString root;
    // The directory that holds the launcher ($BINDIR). It is the root in the
    // layouts made so far, but kept apart from it so that a layout may put the
    // launcher in a folder of its own.
    WideString launcherDir;
    WideString appDir;
    WideString runtimeDir;
};
ImageLayout imageLayoutOf(const WideString& launcherPath);

// What one start of the launcher does, decided before it does any of it.
struct LaunchPlan {
    // The launcher as it knows itself and its arguments, program name excluded.
    WideString launcherPath;
    StringArray args;
    ImageLayout layout;
    // The configuration as read, macros expanded.
    std::unique_ptr<CfgFile> cfg;
    // True when the launcher starts itself again, by `restartProgram`; false when
    // it starts the JVM in this process.
    bool restart = false;
    WideString restartProgram;
    // The JVM start, made on both paths: a restart applies its environment first.
    std::unique_ptr<Jvm> jvm;
};

// The process id that a restarted instance finds in its restart mark when its
// restarter wrote it (LaunchPlatform::processIdOfRestarter); asked only for a
// mark that names this launcher.
using RestarterIdQuery = unsigned long long (*)();

// Decides the launch: consumes the restart mark, finds the image layout, the
// package name and the per-user lookup directories, reads the configuration,
// decides the restart and describes the JVM start. Nothing is started or loaded.
// `launcherPath` is the absolute path of the running executable, `args` its
// arguments without the program name. The observer, when given, learns at once
// when the restart mark shows this process to be the restarted instance.
LaunchPlan planLaunch(const WideString& launcherPath, const StringArray& args,
                      RestarterIdQuery processIdOfRestarter, LaunchObserver* observer = nullptr);

// Runs the launch that planLaunch decides: the restart (which does not return)
// or the JVM start in this process, which returns when the Java application
// ends. The observer learns what the launch's failure report needs.
void launchApp(const WideString& launcherPath, const StringArray& args, LaunchObserver& observer);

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
