// JvmLauncher.h - the description of one in-process JVM start. Its launch
// (defined with the start unit, JvmLauncherLib.cpp) writes it into a launch-data
// block (JvmlLauncherData.h) through the exported table.
#pragma once

#include <cstddef>

#include "JvmlLauncherData.h"
#include "tstrings.h"

class CfgFile;

// Which Java launcher library to load, the argument vector for its JLI_Launch
// (element 0 included) and the environment variables to set first. Filled once,
// then either launched or applied to the environment before a restart.
class Jvm {
public:
    Jvm();
    ~Jvm();
    Jvm(const Jvm&) = delete;
    Jvm& operator=(const Jvm&) = delete;

    // Appends the arguments the configuration asks for: module path, class path,
    // splash screen, JVM options, "-Dtarvik.app-path=" with the launcher's path,
    // main module, class or JAR, application arguments. `arguments`, when given,
    // stands in place of the configured application arguments.
    Jvm& initFromConfigFile(const CfgFile& config, const WideString& launcherPath,
                            const StringArray* arguments = nullptr);

    Jvm& setLibraryPath(const WideString& path);
    const WideString& libraryPath() const { return jvmLibraryPath; }

    Jvm& appendArgument(const WideString& argument);
    Jvm& appendArgument(WideString&& argument);
    const StringArray& arguments() const { return launchArgs; }

    Jvm& addEnvironmentPair(const WideString& name, const WideString& value);
    const StringArray& environmentNames() const { return envNames; }
    const StringArray& environmentValues() const { return envValues; }

    // True when an argument for the JVM begins with "-splash:" (letter case
    // included). After initFromConfigFile only the arguments before the main
    // module, class or JAR count: the application's own arguments are not the
    // JVM's.
    bool hasSplashArgument() const;

    // Sets every environment pair in this process; stops at the first failure.
    void applyEnvironment() const;

    // Starts the JVM in this process and returns when the Java application has
    // ended; raises "Failed to launch JVM" when JLI_Launch reports failure.
    void launch() const;
    // The same with the block built through the given table instead of the
    // exported one. No block means no start: that raises before anything loads.
    void launch(const JvmlLauncherApiTable& api) const;

    // The description in launch-data form, owned by the caller until a table
    // function closes it.
    LaunchDataHandle makeLaunchData() const;

private:
    WideString jvmLibraryPath;
    StringArray launchArgs;
    // The number of leading arguments that are the JVM's; all of them until
    // initFromConfigFile tells.
    size_t jvmArgumentCount = static_cast<size_t>(-1);
    StringArray envNames;
    StringArray envValues;
};
