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
// shutdown have run; used as well for one whose close handlers ran out of time
// (Windows documents no code for that).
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

void endAsWindowsDoes(HANDLE process) {
    TerminateProcess(process, controlCExit);
    WaitForSingleObject(process, waitLimitMs);
}

struct Delivery {
    DWORD processId;
    Handle process;
    Handle thread;
    // When Windows ends the process whose handlers are still running; 0: never.
    ULONGLONG cutOffAt = 0;
    bool finished = false;
};

// Starts the event's thread in the process. A process that has ended, or is
// ending (a waiting launcher follows its child at once), needs none.
std::string start(Delivery& delivery, DWORD event, HMODULE kernelBase) {
    if (signaled(delivery.process.get())) {
        delivery.finished = true;
        return std::string();
    }
    std::string failure;
    delivery.thread = startThreadAt(
        delivery.process.get(), delivery.processId, kernelBase, L"kernelbase.dll", "CtrlRoutine",
        reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), failure);
    if (!delivery.thread) {
        if (WaitForSingleObject(delivery.process.get(), waitLimitMs) == WAIT_OBJECT_0) {
            delivery.finished = true;
            return std::string();
        }
        return failure;
    }
    if (event == CTRL_CLOSE_EVENT) {
        delivery.cutOffAt = GetTickCount64() + closeEventLimitMs;
    }
    return std::string();
}

// One step of the wait: the thread returned (and the process, for an event that
// ends it, is ended as Windows ends it), the handlers ran out of time and the
// process is ended, or the process ended.
void advance(Delivery& delivery, DWORD event) {
    if (signaled(delivery.process.get())) {
        delivery.finished = true;
        return;
    }
    DWORD threadCode = STILL_ACTIVE;
    if (signaled(delivery.thread.get())) {
        GetExitCodeThread(delivery.thread.get(), &threadCode);
    }
    if (threadCode == handlersReturned || threadCode == eventDropped) {
        // The ignore flag drops Ctrl+C alone on Windows; any other event reaches
        // the default handler there, which ends the process as Windows ends it
        // after the handlers of close, logoff and shutdown.
        const bool defaultHandlerRan = threadCode == eventDropped && event != CTRL_C_EVENT;
        if (endsTheProcess(event) || defaultHandlerRan) {
            endAsWindowsDoes(delivery.process.get());
        }
        delivery.finished = true;
        return;
    }
    // Still in its handlers, or ending on its own (the thread went with it).
    if (delivery.cutOffAt != 0 && GetTickCount64() >= delivery.cutOffAt) {
        endAsWindowsDoes(delivery.process.get());
        delivery.finished = true;
    }
}

// Waits until the deliveries from `first` to before `last` have finished.
std::string waitForDeliveries(Delivery* first, Delivery* last, DWORD event) {
    const ULONGLONG deadline = GetTickCount64() + waitLimitMs;
    for (;;) {
        bool all = true;
        for (Delivery* delivery = first; delivery != last; ++delivery) {
            if (!delivery->finished) {
                advance(*delivery, event);
            }
            all = all && delivery->finished;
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

bool isRunning(DWORD processId) {
    const Handle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    return process && !signaled(process.get());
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

std::string deliverConsoleEvent(DWORD event, const std::vector<DWORD>& newestFirst,
                                Serving serving) {
    const HMODULE kernelBase = GetModuleHandleW(L"kernelbase.dll");
    // Only the close event's handlers are waited for, and only when the console
    // serves one process after another.
    const bool oneAfterAnother = serving == Serving::NewestFirst && event == CTRL_CLOSE_EVENT;
    std::vector<Delivery> deliveries;
    for (const DWORD processId : newestFirst) {
        deliveries.push_back(Delivery{processId, openForThreads(processId), Handle()});
        if (!deliveries.back().process) {
            return lastErrorText("OpenProcess(" + std::to_string(processId) + ")");
        }
    }
    for (Delivery& delivery : deliveries) {
        std::string failure = start(delivery, event, kernelBase);
        if (failure.empty() && oneAfterAnother) {
            failure = waitForDeliveries(&delivery, &delivery + 1, event);
        }
        if (!failure.empty()) {
            return failure;
        }
    }
    return waitForDeliveries(deliveries.data(), deliveries.data() + deliveries.size(), event);
}

std::string endSession(const std::vector<SessionMember>& members,
                       std::vector<SessionTurn>& turns) {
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
    turns.clear();
    bool messagesSent = false;
    for (const SessionProcess& entry : processes) {
        if (entry.windowed && messagesSent) {
            // Served with the first one that had windows.
            continue;
        }
        if (entry.windowed) {
            // wineboot goes through every process with windows at once.
            for (const SessionProcess& windowed : processes) {
                if (windowed.windowed) {
                    turns.push_back({windowed.processId, isRunning(windowed.processId)});
                }
            }
            const std::string failure = runWinebootEndSession();
            if (!failure.empty()) {
                return failure;
            }
            messagesSent = true;
            continue;
        }
        const Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.processId));
        const bool running = process && !signaled(process.get());
        turns.push_back({entry.processId, running});
        if (running) {
            TerminateProcess(process.get(), 0);
            WaitForSingleObject(process.get(), waitLimitMs);
        }
    }
    return std::string();
}

} // namespace e2e
