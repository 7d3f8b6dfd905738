// LaunchSteps.cpp - the restart decision and the per-user lookup directories.
#include "LaunchSteps.h"

#include <utility>

#include "FileUtils.h"
#include "Log.h"
#include "SysInfo.h"

bool needRestartLauncher(AppLauncher& launcher, CfgFile& cfg) {
    if (launcher.libEnvVariableContainsAppDir()) {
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
