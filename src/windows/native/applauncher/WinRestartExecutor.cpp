// WinRestartExecutor.cpp - child process start, command-line quoting and the wait for the
// exit code (only Win32 specific code).
#include "WinRestartExecutor.h"

#include <vector>

#include "AtEndOfScope.h"
#include "ErrorHandling.h"
#include "Log.h"

namespace {

// The longest command line that CreateProcessW takes: 32,767 characters with the
// terminating zero. Wine cuts a longer one short without a word.
constexpr size_t maxCommandLineLength = 32766;

// The exit code of a child that is ended because its start could not be completed:
// the code the launcher itself exits with after a failure.
constexpr UINT abandonedChildExitCode = 1;

// The program name is the first element of the command line, which
// CommandLineToArgvW reads without escapes up to the closing quote or the first
// blank; a path cannot hold a quote, so quoting it when it has a blank suffices.
WideString quoteProgramPath(const WideString& path) {
    if (path.find_first_of(L" \t") == WideString::npos) {
        return path;
    }
    return L"\"" + path + L"\"";
}

// CommandLineToArgvW splits at blanks and tabs; line breaks and vertical tabs are
// enclosed too, for programs that split at any white space.
bool needsEnclosingQuotes(const WideString& argument) {
    return argument.empty() || argument.find_first_of(L" \t\n\r\v") != WideString::npos;
}

// Quotes an argument by the rule that CommandLineToArgvW (and the C runtime's
// argument parser) inverts: backslashes are literal unless they precede a quote,
// where 2n backslashes give n and 2n+1 give n and a literal quote. Only what needs
// it is touched, so that the command line is no longer than it must be: a quote
// is escaped (it needs no enclosing quotes for that), and only an argument that is
// empty or holds white space is enclosed in quotes, an empty one so that it still
// reaches the child.
WideString quoteArgument(const WideString& argument) {
    const bool enclose = needsEnclosingQuotes(argument);
    if (!enclose && argument.find(L'"') == WideString::npos) {
        return argument;
    }
    WideString quoted = enclose ? L"\"" : L"";
    size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        if (unit == L'"') {
            quoted.append(2 * backslashes + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += unit;
        backslashes = 0;
    }
    if (enclose) {
        // Doubled, a trailing run stays literal in front of the closing quote.
        quoted.append(2 * backslashes, L'\\');
        quoted += L'"';
    } else {
        quoted.append(backslashes, L'\\');
    }
    return quoted;
}

// Ends a child whose start failed half-way. A failure here is raised into the
// scope guard that calls this, which reports it and lets the original error go on.
void endChild(HANDLE process, DWORD processId) {
    // Ended first, recorded after: a record that cannot be written must not keep
    // the child alive.
    const BOOL ended = TerminateProcess(process, abandonedChildExitCode);
    const DWORD error = GetLastError();
    LOG_TRACE(L"TerminateProcess(PID=" << processId << L")");
    if (!ended) {
        SetLastError(error);
        JP_THROW_SYS_CALL_FAILED_ARGS(TerminateProcess, L"PID=" << processId);
    }
}

} // namespace

Executor::Executor(const WideString& programPath) : programPath(programPath) {}

Executor& Executor::setVisible(bool value) {
    visible = value;
    return *this;
}

Executor& Executor::setDetached(bool value) {
    detached = value;
    return *this;
}

Executor& Executor::setInheritHandles(bool value) {
    inheritHandles = value;
    return *this;
}

Executor& Executor::setSuspended(bool value) {
    suspended = value;
    return *this;
}

Executor& Executor::setJobObject(HANDLE job) {
    jobObject = job;
    return *this;
}

Executor& Executor::setProcessCreatedCallback(const ProcessCreatedCallback& callback) {
    processCreatedCallback = callback;
    return *this;
}

Executor& Executor::setStandardError(HANDLE handle) {
    standardError = handle;
    return *this;
}

Executor& Executor::setStandardOutput(HANDLE handle) {
    standardOutput = handle;
    return *this;
}

WideString Executor::commandLine() const {
    WideString text = quoteProgramPath(programPath);
    for (const WideString& argument : args) {
        text += L' ';
        text += quoteArgument(argument);
    }
    return text;
}

DWORD Executor::creationFlags() const {
    DWORD flags = 0;
    if (suspended) {
        flags |= CREATE_SUSPENDED;
    }
    if (detached) {
        // Without a console there is no console window to leave out.
        flags |= DETACHED_PROCESS;
    } else if (!visible) {
        flags |= CREATE_NO_WINDOW;
    }
    return flags;
}

STARTUPINFOW Executor::startupInfo() const {
    STARTUPINFOW info{};
    info.cb = sizeof(info);
    if (!visible) {
        info.dwFlags = STARTF_USESHOWWINDOW;
        info.wShowWindow = SW_HIDE;
    }
    // A detached child gets no standard handles from the system: it is handed this
    // process's own.
    if (standardError || standardOutput || detached) {
        info.dwFlags |= STARTF_USESTDHANDLES;
        info.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        info.hStdOutput = standardOutput ? standardOutput : GetStdHandle(STD_OUTPUT_HANDLE);
        info.hStdError = standardError ? standardError : GetStdHandle(STD_ERROR_HANDLE);
    }
    return info;
}

WideString Executor::describeStart(const WideString& commandLineText) const {
    MessageText text;
    text << L"CreateProcess";
    if (suspended) {
        text << L"[suspended]";
    }
    if (visible) {
        text << L"[visible]";
    }
    if (detached) {
        text << L"[detached]";
    }
    if (inheritHandles) {
        text << L"[inherit]";
    }
    text << L"(" << programPath << L", " << commandLineText << L")";
    return text.take();
}

ScopedHandle Executor::startProcess(ScopedHandle* threadSlot) const {
    const WideString commandLineText = commandLine();
    if (commandLineText.size() > maxCommandLineLength) {
        // A child that got only part of its arguments would run on as if nothing
        // were amiss.
        JP_THROW_MESSAGE(L"Cannot start \"" << programPath << L"\": its command line would be "
                                            << commandLineText.size()
                                            << L" characters long, more than the "
                                            << maxCommandLineLength << L" that Windows allows");
    }
    // CreateProcessW may write into its command-line buffer.
    std::vector<wchar_t> buffer(commandLineText.begin(), commandLineText.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup = startupInfo();
    PROCESS_INFORMATION created{};
    const WideString description = describeStart(commandLineText);

    if (!CreateProcessW(programPath.c_str(), buffer.data(), nullptr, nullptr,
                        inheritHandles ? TRUE : FALSE, creationFlags(), nullptr, nullptr, &startup,
                        &created)) {
        JP_THROW_SYS_ERROR(CreateProcessW, description << L" failed");
    }
    ScopedHandle process(created.hProcess);
    ScopedHandle thread(created.hThread);
    const DWORD processId = created.dwProcessId;
    // Armed before anything else can fail, the record included: a child left
    // suspended would never run nor end.
    AtEndOfScope endChildUnlessHandedOver([&] { endChild(process.get(), processId); });
    LOG_TRACE(description << L" succeeded; PID=" << processId);

    if (jobObject) {
        LOG_TRACE(L"AssignProcessToJobObject(PID=" << processId << L")");
        if (!AssignProcessToJobObject(jobObject, process.get())) {
            JP_THROW_SYS_CALL_FAILED(AssignProcessToJobObject);
        }
    }
    if (processCreatedCallback) {
        processCreatedCallback(process.get());
    }

    endChildUnlessHandedOver.release();
    if (threadSlot) {
        *threadSlot = std::move(thread);
    }
    return process;
}

int Executor::execAndWaitForExit(const WaitHandOver& handOver) const {
    // Declared first, so closed last: the process handle goes before the thread's.
    ScopedHandle thread;
    const ScopedHandle process = startProcess(&thread);

    if (suspended) {
        LOG_TRACE(L"ResumeThread()");
        if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
            JP_THROW_SYS_CALL_FAILED(ResumeThread);
        }
    }
    const WaitForChild wait = [&process]() -> int {
        if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
            JP_THROW_SYS_CALL_FAILED(WaitForSingleObject);
        }
        DWORD exitCode = 0;
        if (!GetExitCodeProcess(process.get(), &exitCode)) {
            JP_THROW_SYS_CALL_FAILED(GetExitCodeProcess);
        }
        const DWORD processId = GetProcessId(process.get());
        if (processId == 0) {
            JP_THROW_SYS_ERROR(GetProcessId, L"GetProcessId() failed.");
        }
        LOG_TRACE(L"Process with PID=" << processId << L" terminated. Exit code=" << exitCode);
        // The child's 32-bit status, bit for bit.
        return static_cast<int>(exitCode);
    };
    return handOver ? handOver(wait) : wait();
}
