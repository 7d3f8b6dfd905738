// LaunchSteps.cpp - the restart decision and the per-user lookup directories.
#include "LaunchSteps.h"

#include <utility>

#include "Dll.h"
#include "ErrorReporting.h"
#include "FileUtils.h"
#include "JavaRuntime.h"
#include "Log.h"
#include "PackageFile.h"
#include "PlatformConventions.h"
#include "RuntimeLibraries.h"
#include "SysInfo.h"

namespace {

// Set by a launcher for the instance it restarts, to the path of the executable,
// and removed by that instance as soon as it starts. The library search variable
// cannot always tell the restarted instance (an application directory whose name
// holds the list separator, a value too long to be read back), and a launcher
// that the Java application starts later must decide afresh.
const wchar_t* const restartMarker = L"TARVIK_LAUNCHER_RESTARTED";

bool consumeRestartMarker() {
    if (!SysInfo::hasEnvVariable(restartMarker)) {
        return false;
    }
    const WideString value = SysInfo::envVariable(restartMarker);
    SysInfo::unsetEnvVariable(restartMarker);
    const bool restarted = value == SysInfo::executablePath();
    LOG_TRACE(restartMarker << L"=" << value << (restarted ? L": restarted" : L": ignored"));
    return restarted;
}

} // namespace

ImageLayout imageLayoutOf(const WideString& launcherPath) {
    const WideString root = PlatformConventions::launcherDirectory(launcherPath);
    return ImageLayout{root, FileUtils::PathBuilder().append(root).append(L"app"),
                       FileUtils::PathBuilder().append(root).append(L"runtime")};
}

AppLauncher launcherForImage(const WideString& libEnvVariableName, WideString& packageName) {
    const bool restarted = consumeRestartMarker();
    const ImageLayout layout = imageLayoutOf(SysInfo::executablePath());
    packageName = PackageFile::loadFromAppDir(layout.appDir).packageName();
    AppLauncher launcher;
    launcher.setRestarted(restarted).setImageRoot(layout.root);
    for (const WideString& name : JavaRuntime::launcherLibraryCandidates()) {
        launcher.addJvmLibName(name);
    }
    launcher.setAppDir(layout.appDir)
        .setLibEnvVariableName(libEnvVariableName)
        .setDefaultRuntimePath(layout.runtimeDir);
    return launcher;
}

void launchConfigured(AppLauncher& launcher, void (*restart)(std::unique_ptr<Jvm>),
                      void (*startInProcess)(const Jvm&)) {
    CfgFile cfg;
    const bool restarting = needRestartLauncher(launcher, cfg);
    // The description is built on both paths, so that a configuration or runtime
    // that cannot be used fails before any restart.
    std::unique_ptr<Jvm> jvm = launcher.createJvmLauncher();
    if (restarting) {
        SysInfo::setEnvVariable(restartMarker, SysInfo::executablePath());
        restart(std::move(jvm));
    }
    startInProcess(*jvm);
}

void loadRuntimeAndLaunch(const Jvm& jvm) {
    const std::unique_ptr<Dll> javaLauncher = loadDll(jvm.libraryPath());
    std::unique_ptr<Dll> splashScreen;
    if (jvm.hasSplashArgument()) {
        // The JVM library is loaded only so that the splash screen library finds
        // it in memory; the splash screen library stays loaded for the run.
        const std::unique_ptr<Dll> serverJvm = loadDll(serverJvmDllPath(jvm));
        splashScreen = loadDll(splashScreenDllPath(jvm));
    }
    jvm.launch();
}

bool needRestartLauncher(AppLauncher& launcher, CfgFile& cfg) {
    if (launcher.isRestarted() || launcher.libEnvVariableContainsAppDir()) {
        return false;
    }
    cfg = std::move(*launcher.createCfgFile());
    launcher.setCfgFile(&cfg);
    const CfgFile::Properties& application = cfg.getProperties(CfgFile::SectionName::Application);
    const auto noRestart = application.find(CfgFile::PropertyName::winNoRestart);
    if (noRestart == application.end()) {
        return true;
    }
    const bool forbidden = CfgFile::asBoolean(*noRestart);
    LOG_TRACE(L"win.norestart=" << (forbidden ? L"true" : L"false") << L" from config file");
    return !forbidden;
}

void addCfgFileLookupDirForEnvVariable(const WideString& packageName, AppLauncher& launcher,
                                       const WideString& variable, const WideString& subdirectory) {
    WideString value;
    try {
        value = SysInfo::envVariable(variable);
    }
    JP_CATCH_ALL
    if (!value.empty()) {
        launcher.addCfgFileLookupDir(
            FileUtils::PathBuilder().append(value).append(subdirectory).append(packageName));
    }
}
