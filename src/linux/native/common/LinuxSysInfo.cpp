// LinuxSysInfo.cpp - process queries and settings on Linux: arguments, module and
// executable paths, environment (only Linux specific code).
#include "LinuxSysInfo.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "LinuxTstrings.h"
#include "Log.h"
#include "ScopedResource.h"

namespace {

// The arguments main was given; their texts live as long as the process.
int recordedArgCount = 0;
char** recordedArgs = nullptr;

std::vector<std::string> procCommandLine() {
    std::string all;
    unsigned long long size = 0;
    FileUtils::readInputFile(L"/proc/self/cmdline", all, size);
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end = all.find('\0'); end != std::string::npos; end = all.find('\0', start)) {
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

WideString readLink(const char* link) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = readlink(link, &buffer[0], buffer.size());
        if (length < 0) {
            JP_THROW_SYS_CALL_FAILED_ARGS(readlink, link);
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            return tstrings::decodeLocale(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The absolute path that execve was given for this program (the loader keeps it
// as AT_EXECFN) with its links resolved; empty for a relative path, which names
// the program only from the directory it was started in, or one that cannot be
// resolved (a program started from a descriptor that is closed by now, say).
std::string resolvedExecPath() {
    const auto given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (!given || given[0] != '/') {
        return std::string();
    }
    const ScopedHeapBlock<char> resolved(realpath(given, nullptr));
    return resolved ? std::string(resolved.get()) : std::string();
}

// The file of the running program, found once: the launcher asks for it several
// times. It names the file that was started, links resolved, as the module file
// name does on Windows. The path that execve was given, resolved, names that file
// as /proc/self/exe does, at a third of its cost: the first look into /proc/self
// of a process sets up its entries there, some 15 us of every start here. The
// link is read when that path is relative or cannot be resolved.
const WideString& programFile() {
    static const WideString file = [] {
        const std::string resolved = resolvedExecPath();
        return resolved.empty() ? readLink("/proc/self/exe") : tstrings::decodeLocale(resolved);
    }();
    return file;
}

} // namespace

namespace SysInfo {

namespace {

// The variable's value, or null. A name holding "=" is never a variable's:
// getenv("A=B") would find the entry "A=B=C" of the variable A.
const char* lookUpVariable(const WideString& name) {
    if (name.find(L'=') != WideString::npos) {
        return nullptr;
    }
    return std::getenv(tstrings::encodeAnsi(name).c_str());
}

// The arguments from `first` on, decoded.
template <class Arg> StringArray decodeArgs(const Arg* begin, const Arg* end, size_t first) {
    StringArray result;
    if (static_cast<size_t>(end - begin) > first) {
        result.reserve(static_cast<size_t>(end - begin) - first);
        for (const Arg* arg = begin + first; arg != end; ++arg) {
            result.push_back(tstrings::decodeLocale(*arg));
        }
    }
    return result;
}

// The loader's description of the module that holds this very function.
Dl_info launcherModule() {
    Dl_info info;
    if (dladdr(reinterpret_cast<const void*>(&getCurrentModuleHandle), &info) == 0) {
        JP_THROW_SYS_CALL_FAILED(dladdr);
    }
    return info;
}

} // namespace

void recordCommandArgs(int argc, char** argv) {
    recordedArgCount = argc;
    recordedArgs = argv;
}

std::vector<std::string> commandArgBytes() {
    return recordedArgs ? std::vector<std::string>(recordedArgs, recordedArgs + recordedArgCount)
                        : procCommandLine();
}

StringArray getCommandArgs(ArgvZeroPolicy policy) {
    const size_t first = policy == DropProgramName ? 1 : 0;
    if (recordedArgs) {
        // Decoded where they are, without a copy.
        return decodeArgs(recordedArgs, recordedArgs + recordedArgCount, first);
    }
    const std::vector<std::string> read = procCommandLine();
    return decodeArgs(read.data(), read.data() + read.size(), first);
}

WideString executablePath() {
    return FileUtils::toAbsolutePath(programFile());
}

WideString envVariable(const WideString& name) {
    const char* value = lookUpVariable(name);
    if (!value) {
        JP_THROW_MESSAGE(L"getenv(" << name << L") failed. Variable not set");
    }
    return tstrings::decodeLocale(value);
}

WideString envVariableOrDefault(const WideString& name, const WideString& fallback) {
    const char* value = lookUpVariable(name);
    return value ? tstrings::decodeLocale(value) : fallback;
}

bool hasEnvVariable(const WideString& name) {
    return lookUpVariable(name) != nullptr;
}

void setEnvVariable(const WideString& name, const WideString& value) {
    if (setenv(tstrings::encodeAnsi(name).c_str(), tstrings::encodeAnsi(value).c_str(), 1) != 0) {
        JP_THROW_SYS_CALL_FAILED_ARGS(setenv, name << L", " << value);
    }
}

void unsetEnvVariable(const WideString& name) {
    if (unsetenv(tstrings::encodeAnsi(name).c_str()) != 0) {
        JP_THROW_SYS_CALL_FAILED_ARGS(unsetenv, name);
    }
}

ModuleHandle getCurrentModuleHandle() {
    return launcherModule().dli_fbase;
}

WideString currentModulePath() {
    const Dl_info module = launcherModule();
    // The loader names the main program as it was started, which may be a
    // relative path or empty; its own link names the file.
    if (!module.dli_fname || module.dli_fname[0] != '/') {
        return programFile();
    }
    return tstrings::decodeLocale(module.dli_fname);
}

bool moduleOfAddress(const void* address, ModuleHandle& module) {
    Dl_info info;
    if (dladdr(address, &info) != 0) {
        module = info.dli_fbase;
        return true;
    }
    LOG_WARNING(L"dladdr() failed for " << address << L" address.");
    return false;
}

} // namespace SysInfo
