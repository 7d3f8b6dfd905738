// LinuxLauncher.cpp - the Linux launcher: entry point, launch sequence and the
// restart by replacing the process image (only Linux specific code).
#include <unistd.h>

#include <memory>
#include <new>

#include "FileUtils.h"
#include "LaunchSteps.h"
#include "LinuxSysInfo.h"
#include "Log.h"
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

void addUserConfigLookupDirs(const WideString& packageName, AppLauncher& launcher) {
    const WideString xdgConfigHome = SysInfo::envVariableOrDefault(L"XDG_CONFIG_HOME", L"");
    if (!xdgConfigHome.empty()) {
        launcher.addCfgFileLookupDir(FileUtils::joinPath(xdgConfigHome, packageName));
    }
    addCfgFileLookupDirForEnvVariable(packageName, launcher, L"HOME", L".config");
}

void launchApp() {
    WideString packageName;
    AppLauncher launcher = launcherForImage(L"LD_LIBRARY_PATH", packageName);
    if (!packageName.empty()) {
        addUserConfigLookupDirs(packageName, launcher);
    }
    launchConfigured(launcher, restartLauncher, loadRuntimeAndLaunch);
}

} // namespace

int main(int argc, char** argv) {
    SysInfo::recordCommandArgs(argc, argv);
    launcherArgv = argv;
    return app::launch(std::nothrow, launchApp, nullptr);
}
