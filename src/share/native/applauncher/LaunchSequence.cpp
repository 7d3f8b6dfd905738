// LaunchSequence.cpp - one start of the launcher: the plan (image layout,
// configuration, restart decision, JVM description) and its execution, the
// restart or the JVM start with the runtime's preloaded libraries.
#include "LaunchSequence.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "AppLauncher.h"
#include "CfgFile.h"
#include "Dll.h"
#include "ErrorReporting.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "LaunchPlatform.h"
#include "Log.h"
#include "PackageFile.h"
#include "Platform.h"
#include "PlatformConventions.h"
#include "RuntimeLibraries.h"
#include "StartFailure.h"
#include "SysInfo.h"

namespace {

// Set by a launcher for the instance it restarts, to "<process id>:<path of the
// executable>", and removed by that instance as soon as it starts. The path is
// the launcher's own as both instances know it, not the one the restart starts it
// by (on Windows the short form of a path too long to start by), compared as the
// platform compares file names. The library search variable cannot always tell
// the restarted instance (an application directory whose name holds the list
// separator, a value too long to be read back), and a launcher that the Java
// application starts later must decide afresh. The process id is the
// restarter's: a mark that anyone else left or set would skip the restart, and
// with it the extended library search path.
const wchar_t* const restartMarker = L"TARVIK_LAUNCHER_RESTARTED";

WideString restartMarkOf(const WideString& launcherPath) {
    return tstrings::decimal(LaunchPlatform::restartingProcessId()) + L":" + launcherPath;
}

bool isOwnRestartMark(const WideString& value, const WideString& launcherPath,
                      RestarterIdQuery processIdOfRestarter) {
    size_t position = 0;
    unsigned long long processId = 0;
    if (!tstrings::readDecimal(value, position, processId) || position == value.size() ||
        value[position] != L':' ||
        !tstrings::equalsText(std::wstring_view(value).substr(position + 1), launcherPath,
                              Platform::facts.fileNameComparison)) {
        return false;
    }
    // Asked last: on Windows it looks the parent process up.
    return processId != 0 && processId == processIdOfRestarter();
}

bool consumeRestartMarker(const WideString& launcherPath, RestarterIdQuery processIdOfRestarter) {
    if (!SysInfo::hasEnvVariable(restartMarker)) {
        return false;
    }
    const WideString value = SysInfo::envVariable(restartMarker);
    SysInfo::unsetEnvVariable(restartMarker);
    const bool restarted = isOwnRestartMark(value, launcherPath, processIdOfRestarter);
    LOG_TRACE(restartMarker << L"=" << value << (restarted ? L": restarted" : L": ignored"));
    return restarted;
}

} // namespace

LaunchPlan planLaunch(const WideString& launcherPath, const StringArray& args,
                      RestarterIdQuery processIdOfRestarter, LaunchObserver* observer) {
    const bool restarted = consumeRestartMarker(launcherPath, processIdOfRestarter);
    if (restarted && observer) {
        observer->restartedInstance();
    }
    LaunchPlan plan;
    plan.launcherPath = launcherPath;
    plan.args = args;
    plan.layout = imageLayoutOf(launcherPath);
    const WideString packageName = PackageFile::loadFromAppDir(plan.layout.appDir).packageName();

    AppLauncher launcher(args, launcherPath);
    launcher.setRestarted(restarted)
        .setImageRoot(plan.layout.root)
        .setLauncherDir(plan.layout.launcherDir);
    for (const wchar_t* name : Platform::facts.launcherLibraryCandidates) {
        launcher.addJvmLibName(name);
    }
    launcher.setAppDir(plan.layout.appDir)
        .setLibEnvVariableName(Platform::facts.librarySearchVariable)
        .setDefaultRuntimePath(plan.layout.runtimeDir);
    if (!packageName.empty()) {
        for (const WideString& dir : userCfgFileLookupDirs(packageName)) {
            launcher.addCfgFileLookupDir(dir);
        }
    }

    plan.cfg = launcher.createCfgFile();
    plan.restart = needRestartLauncher(launcher, *plan.cfg);
    // The description is built on both paths, so that a configuration or runtime
    // that cannot be used fails before any restart.
    plan.jvm = launcher.createJvmLauncher(*plan.cfg);
    if (plan.restart) {
        plan.restartProgram = LaunchPlatform::restartProgramOf(launcherPath);
    }
    return plan;
}

void launchApp(const WideString& launcherPath, const StringArray& args, LaunchObserver& observer) {
    LaunchPlan plan =
        planLaunch(launcherPath, args, &LaunchPlatform::processIdOfRestarter, &observer);
    if (plan.restart) {
        SysInfo::setEnvVariable(restartMarker, restartMarkOf(launcherPath));
        plan.jvm->applyEnvironment();
        LaunchPlatform::restartLauncher(std::move(plan), observer);
    }
    LaunchPlatform::prepareInProcessStart(*plan.jvm);
    observer.jvmStarting();
    loadRuntimeAndLaunch(*plan.jvm);
}

ImageLayout imageLayoutOf(const WideString& launcherPath) {
    // The launcher lies at the root of the image.
    const WideString root = PlatformConventions::launcherDirectory(launcherPath);
    return ImageLayout{root, root, FileUtils::joinPath(root, L"app"),
                       FileUtils::joinPath(root, L"runtime")};
}

bool needRestartLauncher(const AppLauncher& launcher, const CfgFile& cfg) {
    if (launcher.isRestarted() || launcher.libEnvVariableContainsAppDir()) {
        return false;
    }
    const CfgFile::Property* noRestart =
        cfg.readProperty(CfgFile::SectionName::Application, CfgFile::PropertyName::winNoRestart,
                         CfgFile::Reading::LastValue);
    if (!noRestart) {
        return true;
    }
    const bool forbidden = CfgFile::asBoolean(*noRestart);
    LOG_TRACE(L"win.norestart=" << (forbidden ? L"true" : L"false") << L" from config file");
    return !forbidden;
}

namespace {

// A library of the runtime that does not load is the runtime's failure.
Dll loadRuntimeLibrary(const WideString& path) {
    return explainFailure(StartFailure::Kind::RuntimeUnloadable, path,
                          [&path] { return loadDll(path); });
}

} // namespace

void loadRuntimeAndLaunch(const Jvm& jvm) {
    const Dll javaLauncher = loadRuntimeLibrary(jvm.libraryPath());
    std::optional<Dll> splashScreen;
    if (jvm.hasSplashArgument()) {
        // The JVM library is loaded only so that the splash screen library finds
        // it in memory; the splash screen library stays loaded for the run.
        const Dll serverJvm =
            loadRuntimeLibrary(PlatformConventions::serverJvmLibraryOf(jvm.libraryPath()));
        splashScreen =
            loadRuntimeLibrary(PlatformConventions::splashScreenLibraryOf(jvm.libraryPath()));
    }
    jvm.launch();
}

StringArray userCfgFileLookupDirs(const WideString& packageName) {
    StringArray dirs;
    for (const Platform::UserConfigRoot& root : Platform::facts.userConfigRoots) {
        WideString value;
        if (root.alwaysSet) {
            try {
                value = SysInfo::envVariable(root.variable);
            }
            JP_CATCH_ALL
        } else {
            value = SysInfo::envVariableOrDefault(root.variable, L"");
        }
        if (!value.empty()) {
            dirs.push_back(FileUtils::PathBuilder()
                               .append(value)
                               .append(root.subdirectory)
                               .append(packageName));
        }
    }
    return dirs;
}
