// WinSessionEvents.cpp - console events and the end of a session delivered as
// Windows delivers them, for the end-to-end tests (only Win32 specific code).
#include "WinSessionEvents.h"

#include <algorithm>
#include <utility>

#include <tlhelp32.h>

#include "WinLauncherImage.h"
#include "WinLauncherProcess.h"

namespace e2e {

namespace {

// What Windows ends a process with after its handlers for close, logoff or
// shutdown have run.
constexpr DWORD controlCExit = 0xC000013A;
// What Wine's CtrlRoutine returns: 1 once the handler routines have run, 0 when
// it dropped the event because the process set the ignore flag
// (SetConsoleCtrlHandler(NULL, TRUE)). A thread that the process's own end took
// down has the process's exit code instead, which the tests never make 0 or 1.
constexpr DWORD handlersReturned = 1;
constexpr DWORD eventDropped = 0;

class Handle {
public:
    explicit Handle(HANDLE value = nullptr) : value(value) {}
    ~Handle() {
        if (value) {
            CloseHandle(value);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : value(other.value) { other.value = nullptr; }
    Handle& operator=(Handle&& other) noexcept {
        std::swap(value, other.value);
        return *this;
    }

    HANDLE get() const { return value; }
    explicit operator bool() const { return value != nullptr; }

private:
    HANDLE value;
};

std::string lastErrorText(const std::string& what) {
    return what + " failed, error " + std::to_string(GetLastError());
}

bool signaled(HANDLE object) {
    return WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
}

// Where the module of that name is loaded in the process; null when it is not.
// The emulated arm64 Wine cannot list the modules of another process (its
// server cannot read the memory of an emulated process): there the module is
// taken to be where it is here, as a system library is in every process of a
// session, on Windows as under Wine.
BYTE* moduleBaseIn(DWORD processId, const wchar_t* moduleName, HMODULE localModule) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return reinterpret_cast<BYTE*>(localModule);
    }
    BYTE* base = nullptr;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Module32FirstW(snapshot, &entry); more && !base;
         more = Module32NextW(snapshot, &entry)) {
        if (asciiUpperCase(entry.szModule) == asciiUpperCase(moduleName)) {
            base = entry.modBaseAddr;
        }
    }
    CloseHandle(snapshot);
    return base;
}

// Starts a thread in the process at the function of a module that this process
// has loaded too, found at the same offset in the other process's copy.
Handle startThreadAt(HANDLE process, DWORD processId, HMODULE localModule,
                     const wchar_t* moduleName, const char* function, void* argument,
                     std::string& failure) {
    const FARPROC local = GetProcAddress(localModule, function);
    BYTE* remoteBase = moduleBaseIn(processId, moduleName, localModule);
    if (!local || !remoteBase) {
        failure = std::string("no ") + function + " in process " + std::to_string(processId);
        return Handle();
    }
    BYTE* remote =
        remoteBase + (reinterpret_cast<BYTE*>(local) - reinterpret_cast<BYTE*>(localModule));
    Handle thread(CreateRemoteThread(process, nullptr, 0,
                                     reinterpret_cast<LPTHREAD_START_ROUTINE>(remote), argument, 0,
                                     nullptr));
    if (!thread) {
        failure = lastErrorText("CreateRemoteThread(" + std::string(function) + ")");
    }
    return thread;
}

Handle openForThreads(DWORD processId) {
    // The rights CreateRemoteThread asks for, and those to watch and end the process.
    return Handle(OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                  PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ |
                                  PROCESS_TERMINATE | SYNCHRONIZE,
                              FALSE, processId));
}

bool endsTheProcess(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

struct Delivery {
    DWORD processId;
    Handle process;
    Handle thread;
    bool finished = false;
};

// One step of the wait: the thread returned (and the process, for an event that
// ends it, is ended as Windows ends it), or the process ended.
void advance(Delivery& delivery, DWORD event) {
    if (signaled(delivery.process.get())) {
        delivery.finished = true;
        return;
    }
    if (!signaled(delivery.thread.get())) {
        return;
    }
    DWORD threadCode = 0;
    GetExitCodeThread(delivery.thread.get(), &threadCode);
    if (threadCode != handlersReturned && threadCode != eventDropped) {
        // The process is ending on its own; the thread went with it.
        return;
    }
    // The ignore flag drops Ctrl+C alone on Windows; any other event reaches the
    // default handler there, which ends the process as Windows ends it after the
    // handlers of close, logoff and shutdown.
    const bool defaultHandlerRan = threadCode == eventDropped && event != CTRL_C_EVENT;
    if (endsTheProcess(event) || defaultHandlerRan) {
        TerminateProcess(delivery.process.get(), controlCExit);
        WaitForSingleObject(delivery.process.get(), waitLimitMs);
    }
    delivery.finished = true;
}

std::string waitForDeliveries(std::vector<Delivery>& deliveries, DWORD event) {
    const ULONGLONG deadline = GetTickCount64() + waitLimitMs;
    for (;;) {
        bool all = true;
        for (Delivery& delivery : deliveries) {
            if (!delivery.finished) {
                advance(delivery, event);
            }
            all = all && delivery.finished;
        }
        if (all) {
            return std::string();
        }
        if (GetTickCount64() > deadline) {
            return "the event " + std::to_string(event) + " was not handled in time";
        }
        Sleep(10);
    }
}

bool hasTopLevelWindow(DWORD processId) {
    struct Search {
        DWORD processId;
        bool found;
    } search{processId, false};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            Search& search = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            search.found = search.found || owner == search.processId;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string runWinebootEndSession() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION created{};
    std::wstring line = L"wineboot.exe --end-session";
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &created)) {
        return lastErrorText("CreateProcessW(wineboot.exe --end-session)");
    }
    CloseHandle(created.hThread);
    const Handle wineboot(created.hProcess);
    if (WaitForSingleObject(wineboot.get(), waitLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(wineboot.get(), 99);
        return "wineboot --end-session did not end";
    }
    return std::string();
}

struct SessionProcess {
    DWORD processId;
    DWORD level;
    bool windowed;
};

} // namespace

std::vector<DWORD> otherConsoleProcesses() {
    std::vector<DWORD> list(64);
    const DWORD count = GetConsoleProcessList(list.data(), static_cast<DWORD>(list.size()));
    list.resize(std::min<size_t>(count, list.size()));
    list.erase(std::remove(list.begin(), list.end(), GetCurrentProcessId()), list.end());
    return list;
}

std::string deliverConsoleEvent(DWORD event, const std::vector<DWORD>& processIds) {
    const HMODULE kernelBase = GetModuleHandleW(L"kernelbase.dll");
    std::vector<Delivery> deliveries;
    // Every thread first, as the console starts them all before any returns.
    for (const DWORD processId : processIds) {
        Delivery delivery{processId, openForThreads(processId), Handle()};
        if (!delivery.process) {
            return lastErrorText("OpenProcess(" + std::to_string(processId) + ")");
        }
        std::string failure;
        delivery.thread = startThreadAt(
            delivery.process.get(), processId, kernelBase, L"kernelbase.dll", "CtrlRoutine",
            reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), failure);
        if (!delivery.thread) {
            return failure;
        }
        deliveries.push_back(std::move(delivery));
    }
    return waitForDeliveries(deliveries, event);
}

std::string endSession(const std::vector<SessionMember>& members) {
    std::vector<SessionProcess> processes;
    for (const SessionMember& member : members) {
        processes.push_back(
            {member.processId, member.shutdownLevel, hasTopLevelWindow(member.processId)});
    }
    std::stable_sort(processes.begin(), processes.end(),
                     [](const SessionProcess& left, const SessionProcess& right) {
                         if (left.level != right.level) {
                             return left.level > right.level;
                         }
                         return !left.windowed && right.windowed;
                     });
    bool messagesSent = false;
    for (const SessionProcess& entry : processes) {
        if (entry.windowed) {
            if (!messagesSent) {
                // wineboot goes through every process with windows at once.
                const std::string failure = runWinebootEndSession();
                if (!failure.empty()) {
                    return failure;
                }
                messagesSent = true;
            }
            continue;
        }
        const Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.processId));
        if (process && !signaled(process.get())) {
            TerminateProcess(process.get(), 0);
            WaitForSingleObject(process.get(), waitLimitMs);
        }
    }
    return std::string();
}

} // namespace e2e
