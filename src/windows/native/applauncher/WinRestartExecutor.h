// WinRestartExecutor.h - starts one child process with options and waits for its exit code
// (only Win32 specific code).
#pragma once

#include <functional>

#include "WinHeaders.h"
#include "WinScopedHandle.h"
#include "tstrings.h"

// Configured once, used once: the program path, the arguments and the options of
// one child process. The Executor owns none of the handles given to it.
class Executor {
public:
    // Called once with the new process handle, after the child joined the job (if
    // any) and before it is resumed; reports failure by throwing.
    using ProcessCreatedCallback = std::function<void(HANDLE process)>;

    // The program is started from this path as it is, without any search.
    explicit Executor(const WideString& programPath);

    // false (the default): the child starts hidden and without a console window.
    Executor& setVisible(bool value);
    // true: the child has no console at all (DETACHED_PROCESS), as a console program
    // started by one without a console should: the system would give it a console
    // window of its own. It gets this process's standard handles. false (the
    // default): it shares this process's console.
    Executor& setDetached(bool value);
    Executor& setInheritHandles(bool value);
    // The child's first thread is created suspended; execAndWaitForExit resumes it.
    Executor& setSuspended(bool value);
    // The job the child is assigned to right after its creation; not owned.
    Executor& setJobObject(HANDLE job);
    Executor& setProcessCreatedCallback(const ProcessCreatedCallback& callback);
    // The child's standard error (inheritable, not owned); its standard input and
    // output stay this process's. Unset (the default), the child gets what the
    // system gives it.
    Executor& setStandardError(HANDLE handle);
    // The same for the child's standard output.
    Executor& setStandardOutput(HANDLE handle);

    // The child's arguments, program name not included; callers append to them.
    StringArray& arguments() { return args; }
    const StringArray& arguments() const { return args; }

    // The program path followed by the arguments, each quoted so that the child's
    // CommandLineToArgvW gives back exactly these texts, empty ones included.
    WideString commandLine() const;

    // Starts the child (assigned to the job, callback called) and returns its
    // process handle. The first-thread handle goes to the slot when one is given
    // (closing what the slot held), else it is closed. When anything after the
    // creation fails, the child is ended before the error is raised, so no
    // half-configured (possibly suspended) child is left behind. A command line
    // longer than Windows takes is refused before any child is made.
    ScopedHandle startProcess(ScopedHandle* threadSlot = nullptr) const;

    // Waits for the started child to end and returns its exit status; called once,
    // on any thread, before execAndWaitForExit returns.
    using WaitForChild = std::function<int()>;
    // Gets the wait once the child runs, on the calling thread, and returns what
    // the wait returned.
    using WaitHandOver = std::function<int(const WaitForChild& wait)>;

    // Starts the child, resumes it when suspended, waits for it to end and returns
    // its 32-bit exit status as int. With a hand-over, the wait goes to it: it may
    // do other work while the child starts, and wait on another thread.
    int execAndWaitForExit(const WaitHandOver& handOver = nullptr) const;

private:
    // The test reads the flags and startup information that it cannot see in a
    // started child (WinRestartExecutorTest.cpp).
    friend class ExecutorTestPeer;

    // The CreateProcessW flags and startup information these options ask for.
    DWORD creationFlags() const;
    STARTUPINFOW startupInfo() const;

    WideString describeStart(const WideString& commandLineText) const;

    bool visible = false;
    bool detached = false;
    bool inheritHandles = false;
    bool suspended = false;
    HANDLE jobObject = nullptr;
    HANDLE standardOutput = nullptr;
    HANDLE standardError = nullptr;
    StringArray args;
    WideString programPath;
    ProcessCreatedCallback processCreatedCallback;
};
