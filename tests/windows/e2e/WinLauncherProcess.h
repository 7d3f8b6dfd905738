// WinLauncherProcess.h - starting the launcher the way Windows starts a program,
// watching its processes and its message boxes, for the end-to-end tests (only
// Win32 specific code).
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "WinHeaders.h"

namespace e2e {

// How long any wait of the tests lasts at most; what is still running then is
// ended and the test fails.
constexpr DWORD waitLimitMs = 60000;

// A process environment; names compare without letter case, as Windows does.
class Environment {
public:
    // This process's environment without the variables that steer the launcher
    // or the stand-in.
    static Environment cleanCopy();

    Environment& set(const std::wstring& name, const std::wstring& value);
    Environment& unset(const std::wstring& name);
    std::wstring get(const std::wstring& name) const;
    // The block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT.
    std::wstring block() const;

private:
    struct NoCase {
        bool operator()(const std::wstring& left, const std::wstring& right) const;
    };
    std::map<std::wstring, std::wstring, NoCase> variables;
};

// The command line whose CommandLineToArgvW split gives the program and exactly
// these arguments.
std::wstring commandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

// A command line written out as it is, for starts whose text the test chooses.
struct CommandLineText {
    std::wstring text;
};

// Where a started program's standard error goes: into a file, or nowhere, as
// for a program started from Explorer or a shortcut; or all three standard
// handles are the test program's console (a TestConsole), as for a program
// started from a command prompt. NoHandles: no standard handle at all, as Explorer
// or a shortcut starts a GUI program.
enum class StandardError { File, None, Console, NoHandles };

// A console of the test program's own, made for the console programs it starts:
// they write to it as to a command prompt's window, and the test reads back what
// it shows. The test program's own standard handles stay where they led. Under
// Wine a console shows only on a display (the suites ending in "Gui").
class TestConsole {
public:
    TestConsole();
    ~TestConsole();
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    // The lines it shows, up to the cursor, without trailing blanks.
    std::vector<std::wstring> lines() const;
    // Blanks it and puts the cursor back at its start.
    void clear() const;

private:
    HANDLE output = nullptr;
};

// One started program: standard input from NUL, standard output and standard
// error into files (or no standard error at all), or on the test program's
// console. A process still running when the object goes is ended, with every
// process it started. `creationFlags` go to CreateProcessW (DETACHED_PROCESS,
// say) beside CREATE_UNICODE_ENVIRONMENT.
// Raised when the system refuses to start the program (CreateProcessW fails);
// any other failure of a start, such as its output files, is a plain
// std::runtime_error.
class ProgramNotStarted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StartedProcess {
public:
    StartedProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                   const Environment& environment, const std::wstring& workDir,
                   const std::wstring& outputDir, StandardError standardError = StandardError::File,
                   DWORD creationFlags = 0);
    StartedProcess(const std::wstring& program, const CommandLineText& commandLine,
                   const Environment& environment, const std::wstring& workDir,
                   const std::wstring& outputDir, StandardError standardError = StandardError::File,
                   DWORD creationFlags = 0);
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    DWORD id() const { return processId; }
    HANDLE handle() const { return process; }
    bool running() const;
    // True when the process ended within the time.
    bool waitForExit(DWORD timeoutMs) const;
    DWORD exitCode() const;
    std::string standardError() const;
    std::string standardOutput() const;
    // Ends the process and every process it started.
    void endTree() const;

private:
    HANDLE process = nullptr;
    DWORD processId = 0;
    std::wstring outputPath;
    std::wstring errorPath;
};

// A process of the launcher's tree opened for the test, by its id, so that the
// test can watch it and read its exit code after it ended; ended when the test
// leaves should it still run.
class OpenedProcess {
public:
    explicit OpenedProcess(DWORD processId);
    ~OpenedProcess();
    OpenedProcess(const OpenedProcess&) = delete;
    OpenedProcess& operator=(const OpenedProcess&) = delete;

    bool opened() const { return handle != nullptr; }
    bool running() const;
    // True when the process ended within the time.
    bool waitForExit(DWORD timeoutMs = waitLimitMs) const;
    DWORD exitCode() const;

private:
    HANDLE handle;
};

// The processes that the given one started (still listed by the system), and
// theirs, and so on.
std::vector<DWORD> descendantsOf(DWORD processId);
// The process that started the given one; 0 when it is not listed.
DWORD parentOf(DWORD processId);
// The file name of the program the process runs; empty when it is not listed.
std::wstring programOf(DWORD processId);

struct SeenBox {
    std::wstring caption;
    std::wstring text;
    DWORD processId;
};

// Watches the message boxes of a process and of the processes it started until
// it ends. Each box is recorded and then closed as its OK button closes it
// (WinMessageBoxes.h), whatever else the display shows. A box that does not close,
// or a process that does not end, within the wait limit makes `failure` non-empty
// and the processes are ended.
std::vector<SeenBox> closeMessageBoxesUntilExit(const StartedProcess& process,
                                                std::wstring& failure);

} // namespace e2e
