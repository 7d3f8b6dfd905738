// LinuxJvmStartMark.cpp - the mark of a JVM start that the Java runtime runs
// again in the same process, and the continuation of that start (only Linux
// specific code).
#include "LinuxJvmStartMark.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "FileUtils.h"
#include "JvmLauncher.h"
#include "LinuxScopedHandle.h"
#include "LinuxTstrings.h"
#include "Log.h"
#include "ScopedResource.h"
#include "SysInfo.h"

namespace {

// Names the process that is about to call JLI_Launch and the Java launcher
// library it loaded. The Java runtime runs the program again in the same process
// for some values of LD_LIBRARY_PATH (below), with the argument vector that
// JLI_Launch was given: execve keeps the process and this variable, and the
// launcher then hands that vector on as it is. The mark is set only for such a start and removed by
// the image that continues it, so that the Java application never sees it: an application that ran
// its own launcher again in its process would otherwise be taken for the runtime. A launcher that
// the Java application starts runs in another process and decides afresh.
const wchar_t* const jvmStartMarker = L"TARVIK_LAUNCHER_JVM_START";

// What the Java runtime does with LD_LIBRARY_PATH, as runtimes 17 and 25 were seen
// to do it: it runs the program again, to put its own library directories first,
// when an entry of the variable names a directory with a JVM library, unless the
// variable begins with the directory of the JVM library that the runtime chose.
// Texts are compared as they stand, without resolving anything, except that the
// runtime spells its own directory with the links resolved. The mark must be set
// exactly when the runtime will run the program again: without it the program
// would take the arguments it is given for its own, and with it the Java
// application would see it.

// Whether anything, a directory included, lies at the directory's libjvm.so:
// the runtime asks no more of it.
bool holdsJvmLibrary(const std::string& directory) {
    struct stat status;
    return stat((directory + "/libjvm.so").c_str(), &status) == 0;
}

// An entry counts when its text holds "lib/server" or "lib/client" and it holds a
// libjvm.so.
bool namesAJvmDirectory(const WideString& entry) {
    return (entry.find(L"lib/server") != WideString::npos ||
            entry.find(L"lib/client") != WideString::npos) &&
           FileUtils::pathExists(FileUtils::joinPath(entry, L"libjvm.so"));
}

struct DirectoryTraits : NullMeansNoneTraits<DIR*> {
    static void close(DIR* directory) noexcept {
        const int pendingError = errno;
        closedir(directory);
        errno = pendingError;
    }
};

// Whether the runtime's library directory holds a JVM library besides the
// server one; true when it cannot be listed.
bool holdsAnotherJvm(const std::string& libraryDirectory) {
    const ScopedResource<DirectoryTraits> listing(opendir(libraryDirectory.c_str()));
    if (!listing) {
        return true;
    }
    while (const dirent* entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "server" &&
            holdsJvmLibrary(libraryDirectory + "/" + name)) {
            return true;
        }
    }
    return false;
}

bool namesAnotherJvm(const WideString& argument) {
    return tstrings::hasPrefix(argument, L"-XXaltjvm=", tstrings::EXACT) ||
           tstrings::hasPrefix(argument, L"-J-XXaltjvm=", tstrings::EXACT);
}

// The directory of the JVM library that the runtime of the start will choose, as
// the runtime spells it; empty when that cannot be told for sure: a launcher
// library that is not lib/libjli.so once the links are resolved, a runtime with
// more than the server JVM (its jvm.cfg or an option may choose another), or an
// argument that names a JVM elsewhere.
WideString chosenJvmDirectory(const Jvm& jvm) {
    const std::string suffix = "/lib/libjli.so";
    const ScopedHeapBlock<char> resolved(
        realpath(tstrings::encodeAnsi(jvm.libraryPath()).c_str(), nullptr));
    const std::string library = resolved ? resolved.get() : "";
    if (library.size() <= suffix.size() ||
        library.compare(library.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return WideString();
    }
    const std::string libraryDirectory = library.substr(0, library.size() - suffix.size()) + "/lib";
    const std::string serverDirectory = libraryDirectory + "/server";
    const StringArray& arguments = jvm.arguments();
    if (!holdsJvmLibrary(serverDirectory) || holdsAnotherJvm(libraryDirectory) ||
        std::any_of(arguments.begin(), arguments.end(), namesAnotherJvm)) {
        return WideString();
    }
    return tstrings::decodeLocale(serverDirectory);
}

bool javaRuntimeRunsTheProgramAgain(const Jvm& jvm) {
    const WideString list = SysInfo::envVariableOrDefault(L"LD_LIBRARY_PATH", L"");
    const StringArray entries = tstrings::splitOn(list, FileUtils::pathListSeparator());
    if (std::none_of(entries.begin(), entries.end(), namesAJvmDirectory)) {
        return false;
    }
    const WideString chosen = chosenJvmDirectory(jvm);
    return chosen.empty() || !tstrings::hasPrefix(list, chosen, tstrings::EXACT);
}

// The start time of this process in clock ticks since boot (the 22nd field of
// /proc/self/stat); false without /proc.
bool processStartTicks(unsigned long long& ticks) {
    // Read with the plain system calls: a file stream would set up a locale for
    // one short line.
    char buffer[1024];
    const ScopedDescriptor file(open("/proc/self/stat", O_RDONLY | O_CLOEXEC));
    if (!file) {
        return false;
    }
    const ssize_t size = read(file.get(), buffer, sizeof(buffer));
    const std::string stat(buffer, size > 0 ? static_cast<size_t>(size) : 0);
    const size_t command = stat.rfind(')');
    if (command == std::string::npos) {
        return false;
    }
    // The fields after the command in parentheses start with the third, one
    // blank between each two.
    size_t position = command + 2;
    for (int number = 3; number < 22 && position < stat.size(); ++number) {
        const size_t blank = stat.find(' ', position);
        position = blank == std::string::npos ? stat.size() : blank + 1;
    }
    return tstrings::readDecimal(stat, position, ticks) &&
           (position == stat.size() || stat[position] == ' ' || stat[position] == '\n');
}

// The process id and the start time, both kept by execve, as the trace of a
// continued start names the process.
WideString ownProcess() {
    unsigned long long started = 0;
    return tstrings::decimal(static_cast<unsigned long long>(getpid())) + L"." +
           (processStartTicks(started) ? tstrings::decimal(started) : WideString());
}

// Now, in the clock and the unit of a process's start time in /proc: clock
// ticks since boot.
unsigned long long bootTimeInTicks() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const unsigned long long ticksPerSecond = static_cast<unsigned long long>(sysconf(_SC_CLK_TCK));
    return static_cast<unsigned long long>(now.tv_sec) * ticksPerSecond +
           static_cast<unsigned long long>(now.tv_nsec) * ticksPerSecond / 1000000000ULL;
}

// The mark "PID.TICKS:LIBRARY" names the process that wrote it and when, so
// that writing it needs no look into /proc. The mark is this process's when the
// id is its own and the time is not before the process started: execve keeps
// the id, and a process that later gets the same id, and inherited the mark from
// one that the Java application started, began after the mark was written.
// Without /proc the id alone decides.
bool isOwnMark(unsigned long long pid, unsigned long long ticks) {
    if (pid != static_cast<unsigned long long>(getpid())) {
        return false;
    }
    unsigned long long started = 0;
    return !processStartTicks(started) || ticks >= started;
}

// The Java launcher library of the JVM start that this process began before the
// runtime ran it again; the empty text for a start of its own.
WideString libraryOfEarlierJvmStart() {
    const WideString mark = SysInfo::envVariableOrDefault(jvmStartMarker, L"");
    size_t position = 0;
    unsigned long long pid = 0;
    unsigned long long ticks = 0;
    if (!tstrings::readDecimal(mark, position, pid) || position == mark.size() ||
        mark[position++] != L'.' || !tstrings::readDecimal(mark, position, ticks) ||
        position == mark.size() || mark[position++] != L':' || !isOwnMark(pid, ticks)) {
        return WideString();
    }
    return mark.substr(position);
}

// The arguments are those of the earlier JLI_Launch call, program name included;
// the libraries it needs are the runtime's own affair by now.
void continueJvmStartWith(const WideString& library) {
    LOG_TRACE(L"Started again by the Java runtime in process "
              << ownProcess() << L"; arguments passed on as given");
    Jvm jvm;
    jvm.setLibraryPath(library);
    for (const WideString& argument : SysInfo::getCommandArgs(SysInfo::KeepProgramName)) {
        jvm.appendArgument(argument);
    }
    jvm.launch();
}

} // namespace

void JvmStartMark::markStart(const Jvm& jvm) {
    if (!javaRuntimeRunsTheProgramAgain(jvm)) {
        // A mark that reached this far is not this start's own.
        if (SysInfo::hasEnvVariable(jvmStartMarker)) {
            SysInfo::unsetEnvVariable(jvmStartMarker);
        }
        return;
    }
    SysInfo::setEnvVariable(jvmStartMarker,
                            tstrings::decimal(static_cast<unsigned long long>(getpid())) + L"." +
                                tstrings::decimal(bootTimeInTicks()) + L":" + jvm.libraryPath());
}

bool JvmStartMark::continueEarlierJvmStart() {
    const WideString library = libraryOfEarlierJvmStart();
    if (library.empty()) {
        return false;
    }
    // The runtime put its own directory first in LD_LIBRARY_PATH and does not run
    // the program again; the Java application must not find the mark.
    SysInfo::unsetEnvVariable(jvmStartMarker);
    continueJvmStartWith(library);
    return true;
}
