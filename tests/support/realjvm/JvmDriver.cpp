// JvmDriver.cpp - a test driver that starts a real JVM the way the launcher's
// direct start does: a Jvm from a configuration file, the Java launcher library
// preloaded, then Jvm::launch in this process. Its exit code is the Java
// program's (through System.exit) or 0; a raised error is written to standard
// error and gives 1.
//
// Usage: jvm_driver RUNTIME_DIR CONFIG_FILE [ARGUMENT...]
// The arguments replace the configuration's "arguments", as the launcher's own
// command-line arguments do.
//
// jvm_driver --check-export exits with 0 when jvmLauncherGetAPI is found in the
// process's dynamic symbol table, as a library loaded later would look it up.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "CfgFile.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "LinuxSysInfo.h"
#include "LinuxTstrings.h"
#include "Log.h"
#include "Platform.h"
#include "RuntimeLibraries.h"
#include "SysInfo.h"

namespace {

WideString findLauncherLibrary(const WideString& runtime) {
    for (const wchar_t* candidate : Platform::facts.launcherLibraryCandidates) {
        const WideString path = FileUtils::joinPath(runtime, candidate);
        if (FileUtils::pathExists(path)) {
            return path;
        }
    }
    return FileUtils::joinPath(runtime, Platform::facts.launcherLibraryCandidates.front());
}

int run(int argc, char** argv) {
    SysInfo::recordCommandArgs(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: jvm_driver RUNTIME_DIR CONFIG_FILE [ARGUMENT...]\n");
        return 2;
    }
    CfgFile config = CfgFile::load(tstrings::decodeLocale(argv[2]));
    const StringArray commandArgs = SysInfo::getCommandArgs(SysInfo::DropProgramName);
    if (commandArgs.size() > 2) {
        config.setPropertyValue(CfgFile::SectionName::ArgOptions, CfgFile::PropertyName::arguments,
                                StringArray(commandArgs.begin() + 2, commandArgs.end()));
    }
    Jvm jvm;
    jvm.addEnvironmentPair(L"TARVIK_TEST_PAIR", L"set by the launcher")
        .setLibraryPath(findLauncherLibrary(tstrings::decodeLocale(argv[1])))
        .appendArgument(SysInfo::executablePath())
        .initFromConfigFile(config, SysInfo::executablePath());
    const Dll preloaded = loadDll(jvm.libraryPath());
    jvm.launch();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check-export") == 0) {
        void* const found = dlsym(RTLD_DEFAULT, "jvmLauncherGetAPI");
        return found == reinterpret_cast<void*>(&jvmLauncherGetAPI) ? 0 : 3;
    }
    // The Java program's output is what the tests compare; records stay out of it.
    NopLogAppender nop;
    Logger::instance().installAppender(&nop);
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
