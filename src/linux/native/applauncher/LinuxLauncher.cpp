// LinuxLauncher.cpp - the Linux launcher: entry point, launch sequence and the
// restart by replacing the process image (only Linux specific code).
#include <unistd.h>

#include <memory>
#include <new>

#include "AppLauncher.h"
#include "CfgFile.h"
#include "Dll.h"
#include "FileUtils.h"
#include "JavaRuntime.h"
#include "JvmLauncher.h"
#include "LaunchSteps.h"
#include "LinuxSysInfo.h"
#include "Log.h"
#include "PackageFile.h"
#include "RuntimeLibraries.h"
#include "SysInfo.h"
#include "app.h"

namespace {

char** launcherArgv = nullptr;

// The restarted launcher is the same process: the environment pairs are set and
// the launcher's own executable replaces the process image with the same
// arguments, so its exit code is the launcher's.
[[noreturn]] void restartLauncher(std::unique_ptr<Jvm> jvm) {
    jvm->applyEnvironment();
    jvm.reset();
    const WideString executable = SysInfo::executablePath();
    const std::string path = tstrings::encodeAnsi(executable);
    LOG_TRACE(L"execv(" << executable << L")");
    execv(path.c_str(), launcherArgv);
    JP_THROW_SYS_ERROR(execv, L"execv(" << executable << L") failed");
}

void startJvmInProcess(const Jvm& jvm) {
    const std::unique_ptr<Dll> javaLauncher = loadDll(jvm.libraryPath());
    std::unique_ptr<Dll> splashScreen;
    if (jvm.hasSplashArgument()) {
        const std::unique_ptr<Dll> serverJvm = loadDll(serverJvmDllPath(jvm));
        splashScreen = loadDll(splashScreenDllPath(jvm));
    }
    jvm.launch();
}

void addUserConfigLookupDirs(const WideString& packageName, AppLauncher& launcher) {
    const WideString xdgConfigHome = SysInfo::envVariableOrDefault(L"XDG_CONFIG_HOME", L"");
    if (!xdgConfigHome.empty()) {
        launcher.addCfgFileLookupDir(FileUtils::joinPath(xdgConfigHome, packageName));
    }
    addCfgFileLookupDirForEnvVariable(packageName, launcher, L"HOME", L".config");
}

void launchApp() {
    const WideString launcherPath = SysInfo::executablePath();
    const WideString imageRoot = FileUtils::parentPath(launcherPath);
    const WideString appDir = FileUtils::PathBuilder().append(imageRoot).append(L"app");
    const WideString packageName = PackageFile::loadFromAppDir(appDir).packageName();

    AppLauncher launcher;
    launcher.setImageRoot(imageRoot);
    for (const WideString& name : JavaRuntime::launcherLibraryCandidates()) {
        launcher.addJvmLibName(name);
    }
    launcher.setAppDir(appDir);
    launcher.setLibEnvVariableName(L"LD_LIBRARY_PATH");
    launcher.setDefaultRuntimePath(FileUtils::PathBuilder().append(imageRoot).append(L"runtime"));
    if (!packageName.empty()) {
        addUserConfigLookupDirs(packageName, launcher);
    }

    CfgFile cfg;
    const bool restart = needRestartLauncher(launcher, cfg);
    std::unique_ptr<Jvm> jvm(launcher.createJvmLauncher());
    if (restart) {
        restartLauncher(std::move(jvm));
    }
    startJvmInProcess(*jvm);
}

} // namespace

int main(int argc, char** argv) {
    SysInfo::recordCommandArgs(argc, argv);
    launcherArgv = argv;
    return app::launch(std::nothrow, launchApp, nullptr);
}
