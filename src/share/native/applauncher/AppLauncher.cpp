// AppLauncher.cpp - finding and loading the launcher configuration and building
// the JVM launch description from it.
#include "AppLauncher.h"

#include "CfgFile.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "Log.h"
#include "PlatformConventions.h"
#include "StartFailure.h"
#include "SysInfo.h"

namespace {

WideString findJvmLib(const CfgFile& cfgFile, const WideString& defaultRuntimePath,
                      const StringArray& jvmLibNames) {
    const CfgFile::Property* runtime =
        cfgFile.readProperty(CfgFile::SectionName::Application, CfgFile::PropertyName::runtime,
                             CfgFile::Reading::LastValue);
    WideString runtimePath;
    if (runtime) {
        // Used as configured: a relative value stays relative to the current
        // directory.
        runtimePath = CfgFile::asString(*runtime);
    } else {
        runtimePath = defaultRuntimePath;
        LOG_TRACE(L"Property \"app.runtime\" not found in \"Application\" section of launcher "
                  L"config file. Using Java runtime from \""
                  << runtimePath << L"\" directory");
    }
    for (const WideString& name : jvmLibNames) {
        const WideString path = FileUtils::joinPath(runtimePath, name);
        // Loading a FIFO would wait for ever, and a directory or device is no
        // library either.
        if (FileUtils::isRegularFile(path)) {
            return path;
        }
    }
    JP_THROW_START_FAILURE(StartFailure::Kind::RuntimeMissing, runtimePath,
                           L"Failed to find JVM in \"" << runtimePath << L"\" directory.");
}

} // namespace

AppLauncher::AppLauncher(const StringArray& args, const WideString& launcherPath)
    : args(args), launcherPath(launcherPath), restarted(false) {}

AppLauncher& AppLauncher::setRestarted(bool restarted) {
    this->restarted = restarted;
    return *this;
}

AppLauncher& AppLauncher::setImageRoot(const WideString& path) {
    imageRoot = path;
    return *this;
}

AppLauncher& AppLauncher::setLauncherDir(const WideString& path) {
    launcherDir = path;
    return *this;
}

AppLauncher& AppLauncher::setAppDir(const WideString& path) {
    appDirPath = path;
    return *this;
}

AppLauncher& AppLauncher::setDefaultRuntimePath(const WideString& path) {
    defaultRuntimePath = path;
    return *this;
}

AppLauncher& AppLauncher::setLibEnvVariableName(const WideString& name) {
    libEnvVarName = name;
    return *this;
}

AppLauncher& AppLauncher::addJvmLibName(const WideString& name) {
    jvmLibNames.push_back(name);
    return *this;
}

AppLauncher& AppLauncher::addCfgFileLookupDir(const WideString& dir) {
    cfgFileLookupDirs.push_back(dir);
    return *this;
}

WideString AppLauncher::getCfgFilePath() const {
    const WideString fileName = PlatformConventions::cfgFileName(launcherPath);
    for (const WideString& dir : cfgFileLookupDirs) {
        const WideString candidate = FileUtils::joinPath(dir, fileName);
        // "file exit" is this record's established text (for "exists"): what reads
        // the debug log matches it as it stands.
        LOG_TRACE(L"Check [" << candidate << L"] file exit");
        if (FileUtils::pathExists(candidate)) {
            return candidate;
        }
    }
    // A missing file here is reported when it is loaded.
    return FileUtils::joinPath(appDirPath, fileName);
}

std::unique_ptr<CfgFile> AppLauncher::createCfgFile() const {
    const WideString cfgFilePath = getCfgFilePath();
    LOG_TRACE(L"Launcher config file path: \"" << cfgFilePath << L"\"");
    Macros macros;
    macros[L"APPDIR"] = appDirPath;
    macros[L"BINDIR"] = PlatformConventions::directoryMacroValue(launcherDir);
    macros[L"ROOTDIR"] = PlatformConventions::directoryMacroValue(imageRoot);
    return whileDoing(
        JP_SOURCE_POSITION, [&cfgFilePath] { return L"reading \"" + cfgFilePath + L"\" file"; },
        [&] {
            return std::make_unique<CfgFile>(
                explainFailure(StartFailure::Kind::ConfigurationUnusable, cfgFilePath,
                               [&cfgFilePath] { return CfgFile::load(cfgFilePath); })
                    .expandMacros(macros));
        });
}

std::unique_ptr<Jvm> AppLauncher::createJvmLauncher(const CfgFile& cfgFile) const {
    // Command-line arguments replace the configured ones as given, without macro
    // expansion; the configuration stays as it was read.
    return describeLaunch(cfgFile, args.empty() ? nullptr : &args);
}

std::unique_ptr<Jvm> AppLauncher::describeLaunch(const CfgFile& config,
                                                 const StringArray* arguments) const {
    return whileDoing(
        JP_SOURCE_POSITION, [] { return WideString(L"building the arguments of the JVM"); },
        [&] { return buildJvm(config, arguments); });
}

std::unique_ptr<Jvm> AppLauncher::buildJvm(const CfgFile& config,
                                           const StringArray* arguments) const {
    auto jvm = std::make_unique<Jvm>();
    if (!restarted) {
        const WideString current = SysInfo::envVariableOrDefault(libEnvVarName, L"");
        if (!PlatformConventions::searchListContains(current, appDirPath)) {
            jvm->addEnvironmentPair(libEnvVarName,
                                    PlatformConventions::appendToSearchList(current, appDirPath));
        }
    }
    jvm->setLibraryPath(findJvmLib(config, defaultRuntimePath, jvmLibNames));
    jvm->appendArgument(launcherPath);
    jvm->initFromConfigFile(config, launcherPath, arguments);
    return jvm;
}

bool AppLauncher::libEnvVariableContainsAppDir() const {
    return PlatformConventions::searchListContains(
        SysInfo::envVariableOrDefault(libEnvVarName, L""), appDirPath);
}
