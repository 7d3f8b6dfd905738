// AppLauncher.h - what the launcher knows of its installation, and the
// configuration and JVM launch description made from it.
#pragma once

#include <memory>

#include "tstrings.h"

class CfgFile;
class Jvm;

class AppLauncher {
public:
    // Takes the launcher's arguments (without the program name) and the absolute
    // path of its executable.
    AppLauncher(const StringArray& args, const WideString& launcherPath);

    // Marks the launcher as the instance that a launcher restarted: it neither
    // restarts nor extends the library search variable again.
    AppLauncher& setRestarted(bool restarted);
    bool isRestarted() const { return restarted; }

    // The image root ($ROOTDIR) and the directory that holds the launcher
    // ($BINDIR), as the image layout gives them.
    AppLauncher& setImageRoot(const WideString& path);
    AppLauncher& setLauncherDir(const WideString& path);
    AppLauncher& setAppDir(const WideString& path);
    AppLauncher& setDefaultRuntimePath(const WideString& path);
    AppLauncher& setLibEnvVariableName(const WideString& name);
    // Candidate paths of the Java launcher library relative to the runtime
    // directory, tried in the order added.
    AppLauncher& addJvmLibName(const WideString& name);
    // Directories searched for the configuration file before the application
    // directory, in the order added.
    AppLauncher& addCfgFileLookupDir(const WideString& dir);
    // The first lookup directory that holds the configuration file (a directory
    // of that name counts), else the application directory's file, untested.
    WideString getCfgFilePath() const;

    // The configuration file loaded and its APPDIR, BINDIR and ROOTDIR macros
    // and environment references expanded.
    std::unique_ptr<CfgFile> createCfgFile() const;

    // The JVM launch description: the library search variable extended with the
    // application directory when it lacks it (not in a restarted instance, whose
    // variable was extended before the restart), the Java launcher library, the
    // launcher path as the first argument, then the configuration's arguments,
    // with the command-line arguments in place of the configured ones; `config`
    // itself is left as it is.
    std::unique_ptr<Jvm> createJvmLauncher(const CfgFile& config) const;

    // True when the library search variable lists the application directory.
    bool libEnvVariableContainsAppDir() const;

private:
    // The description made from the configuration, with `arguments`, when given,
    // in place of the configured application arguments.
    std::unique_ptr<Jvm> describeLaunch(const CfgFile& config, const StringArray* arguments) const;
    std::unique_ptr<Jvm> buildJvm(const CfgFile& config, const StringArray* arguments) const;

    StringArray args;
    WideString launcherPath;
    WideString defaultRuntimePath;
    WideString appDirPath;
    WideString libEnvVarName;
    WideString imageRoot;
    WideString launcherDir;
    StringArray jvmLibNames;
    StringArray cfgFileLookupDirs;
    bool restarted;
};
