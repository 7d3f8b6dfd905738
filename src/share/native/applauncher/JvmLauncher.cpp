// JvmLauncher.cpp - the JVM launch description, filled from the configuration,
// and its narrow form for the launch-data block.
#include "JvmLauncher.h"

#include <algorithm>
#include <memory>

#include "CfgFile.h"
#include "FileUtils.h"
#include "Log.h"
#include "PlatformConventions.h"
#include "SysInfo.h"

namespace {

using SectionName = CfgFile::SectionName;
using PropertyName = CfgFile::PropertyName;

} // namespace

Jvm::Jvm() {
    LOG_TRACE(L"Jvm(" << static_cast<const void*>(this) << L")::Jvm()");
}

Jvm::~Jvm() {
    LOG_TRACE(L"Jvm(" << static_cast<const void*>(this) << L")::~Jvm()");
}

Jvm& Jvm::initFromConfigFile(const CfgFile& config, const WideString& launcherPath,
                             const StringArray* arguments) {
    using Reading = CfgFile::Reading;
    const auto read = [&config](const SectionName& section, const PropertyName& name,
                                Reading reading) {
        return config.readProperty(section, name, reading);
    };

    if (const auto* property =
            read(SectionName::Application, PropertyName::modulePath, Reading::EveryValue)) {
        for (const WideString& path : property->second) {
            appendArgument(L"--module-path").appendArgument(path);
        }
    }

    if (const auto* property =
            read(SectionName::Application, PropertyName::classPath, Reading::EveryValue)) {
        appendArgument(L"-classpath").appendArgument(CfgFile::asPathList(*property));
    }

    if (const auto* property =
            read(SectionName::Application, PropertyName::splash, Reading::LastValue)) {
        const WideString splash = CfgFile::asString(*property);
        if (FileUtils::pathExists(splash)) {
            appendArgument(L"-splash:" + splash);
        } else {
            LOG_WARNING(L"Splash property ignored. File \"" << splash << L"\" not found");
        }
    }

    if (const auto* property =
            read(SectionName::JavaOptions, PropertyName::javaOptions, Reading::EveryValue)) {
        for (const WideString& option : property->second) {
            appendArgument(option);
        }
    }

    appendArgument(L"-Dtarvik.app-path=" + launcherPath);
    jvmArgumentCount = launchArgs.size();

    if (const auto* property =
            read(SectionName::Application, PropertyName::mainModule, Reading::LastValue)) {
        appendArgument(L"-m").appendArgument(CfgFile::asString(*property));
    }

    if (const auto* property =
            read(SectionName::Application, PropertyName::mainClass, Reading::LastValue)) {
        appendArgument(CfgFile::asString(*property));
    }

    if (const auto* property =
            read(SectionName::Application, PropertyName::mainJar, Reading::LastValue)) {
        appendArgument(L"-jar").appendArgument(CfgFile::asString(*property));
    }

    // Command-line arguments stand in place of the configured ones, which are then
    // not read at all.
    if (!arguments) {
        const auto* property =
            read(SectionName::ArgOptions, PropertyName::arguments, Reading::EveryValue);
        arguments = property ? &property->second : nullptr;
    }
    if (arguments) {
        for (const WideString& argument : *arguments) {
            appendArgument(argument);
        }
    }
    return *this;
}

Jvm& Jvm::setLibraryPath(const WideString& path) {
    jvmLibraryPath = path;
    return *this;
}

Jvm& Jvm::appendArgument(const WideString& argument) {
    launchArgs.push_back(argument);
    return *this;
}

Jvm& Jvm::appendArgument(WideString&& argument) {
    launchArgs.push_back(std::move(argument));
    return *this;
}

// Names and values sit in two parallel lists, so entry i of one belongs to entry i of the other
// and both must grow together. A repeated name is kept as a further pair.
Jvm& Jvm::addEnvironmentPair(const WideString& name, const WideString& value) {
    envNames.push_back(name);
    envValues.push_back(value);
    return *this;
}

bool Jvm::hasSplashArgument() const {
    // A "-splash:" text among the application's own arguments lies beyond this count and is not
    // taken for the JVM option. The minimum keeps the scan inside the list.
    const size_t count = std::min(jvmArgumentCount, launchArgs.size());
    for (size_t i = 0; i < count; ++i) {
        if (tstrings::hasPrefix(launchArgs[i], L"-splash:", tstrings::EXACT)) {
            return true;
        }
    }
    return false;
}

void Jvm::applyEnvironment() const {
    // Pairs are set in the order they were added, so a later pair with the same name is applied
    // last.
    for (size_t i = 0; i < envNames.size(); ++i) {
        SysInfo::setEnvVariable(envNames[i], envValues[i]);
    }
}

LaunchDataHandle Jvm::makeLaunchData() const {
    // The unique_ptr owns the data while the encodings below run, so an exception there frees it;
    // release() at the end hands ownership to the returned handle.
    std::unique_ptr<JliLaunchData> data(new JliLaunchData);
    data->jliPath = tstrings::encodeUtf8(jvmLibraryPath);
    data->args.reserve(launchArgs.size());
    for (size_t i = 0; i < launchArgs.size(); ++i) {
        // Declared anew for each argument, so one lossy conversion does not mark those after it. A
        // lossy argument is still passed on in its converted form, and the warning names its
        // zero-based index.
        bool lostCharacters = false;
        data->args.push_back(tstrings::encodeAnsi(launchArgs[i], lostCharacters));
        if (lostCharacters) {
            LOG_WARNING(L"JVM argument " << i << L" (\"" << launchArgs[i] << L"\"): "
                                         << PlatformConventions::lostCharactersAdvice());
        }
    }
    data->envNames = envNames;
    data->envValues = envValues;
    return data.release();
}
