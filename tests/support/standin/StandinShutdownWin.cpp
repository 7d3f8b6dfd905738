// StandinShutdownWin.cpp - the stand-in application's slow work at its end on
// Windows, as an application saving a document: a console handler routine, or a
// top-level window that answers the end of the session, works in steps and
// writes each step to a file.
//
//   STANDIN_CONSOLE_STEPS_FILE  installs a console handler routine; on an event it
//                               writes "event <number>", then "step 1" to
//                               "step 10" with a pause before each, then "done",
//                               each line appended on its own
//   STANDIN_STEP_PAUSE_MS       the pause before each step (30 when unset): ten
//                               of them are about how long the work takes
//   STANDIN_WINDOW_STEPS_FILE   makes a top-level window that answers
//                               WM_QUERYENDSESSION with yes and, on
//                               WM_ENDSESSION, writes "endsession" and the same
//                               steps, then ends the process with
//                               STANDIN_EXIT_CODE
//   STANDIN_GOES_ON_AFTER       the console events after which the application
//                               goes on, numbers separated by ";" (default "1",
//                               Ctrl+Break, on which the JVM prints its thread
//                               dump and goes on); after any other event it ends
//                               the process with STANDIN_EXIT_CODE once its steps
//                               are done, as the JVM ends after its shutdown hooks
//   STANDIN_FINISH_FILE         an application that went on ends (JLI_Launch
//                               returns) once this file exists
//
// The application waits at most ten minutes for what the test does.
#include "StandinJli.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstdlib>
#include <string>

namespace {

constexpr DWORD stepCount = 10;
constexpr DWORD defaultStepPauseMs = 30;
constexpr ULONGLONG patienceMs = 600000;

std::wstring toWide(const std::string& text) {
    std::wstring wide;
    for (const char c : text) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return wide;
}

struct ShutdownWork {
    std::string stepsFile;
    std::string goesOnAfter = ";1;";
    std::string finishFile;
    int exitCode = 0;
    DWORD stepPauseMs = defaultStepPauseMs;
    HANDLE wentOn = nullptr;
    bool console = false;
    bool window = false;
};

ShutdownWork work;

void append(const std::string& line) {
    // The test's file path is ASCII.
    const HANDLE file = CreateFileW(toWide(work.stepsFile).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

void workInSteps(const std::string& first) {
    append(first);
    for (DWORD step = 1; step <= stepCount; ++step) {
        Sleep(work.stepPauseMs);
        append("step " + std::to_string(step));
    }
    append("done");
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    workInSteps("event " + std::to_string(event));
    if (work.goesOnAfter.find(";" + std::to_string(event) + ";") != std::string::npos) {
        SetEvent(work.wentOn);
        return TRUE;
    }
    ExitProcess(static_cast<UINT>(work.exitCode));
}

LRESULT CALLBACK onWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION) {
        return TRUE;
    }
    if (message == WM_ENDSESSION && wParam) {
        workInSteps("endsession");
        ExitProcess(static_cast<UINT>(work.exitCode));
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A desktop that is still starting makes no window yet.
void makeTopLevelWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &onWindowMessage;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"StandinApplication";
    RegisterClassW(&windowClass);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Stand-in application",
                                            WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                            windowClass.hInstance, nullptr);
        if (window) {
            ShowWindow(window, SW_SHOWNOACTIVATE);
            return;
        }
        Sleep(100);
    }
}

bool waitedFor(HANDLE event) {
    return WaitForSingleObject(event, static_cast<DWORD>(patienceMs)) == WAIT_OBJECT_0;
}

void waitForFinishFile() {
    const ULONGLONG deadline = GetTickCount64() + patienceMs;
    while (GetFileAttributesW(toWide(work.finishFile).c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount64() < deadline) {
        Sleep(20);
    }
}

// The window's messages until WM_ENDSESSION ends the process.
void pumpMessages() {
    const ULONGLONG deadline = GetTickCount64() + patienceMs;
    SetTimer(nullptr, 0, 1000, nullptr);
    MSG message;
    while (GetTickCount64() < deadline && GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
}

// The process that started this one, from the system's list; 0 when it is not
// listed.
DWORD parentProcessId() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD parent = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

} // namespace

namespace standin {

std::string platformReportLines() {
    std::string lines = "ppid=" + std::to_string(parentProcessId()) + "\n";
    DWORD level = 0;
    DWORD flags = 0;
    if (!GetProcessShutdownParameters(&level, &flags)) {
        return lines;
    }
    return lines + "shutdownlevel=" + std::to_string(level) +
           "\nshutdownflags=" + std::to_string(flags) + "\n";
}

void prepareShutdownWork() {
    std::string value;
    if (envVariable("STANDIN_EXIT_CODE", value)) {
        work.exitCode = std::atoi(value.c_str());
    }
    if (envVariable("STANDIN_STEP_PAUSE_MS", value)) {
        work.stepPauseMs = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    }
    if (envVariable("STANDIN_GOES_ON_AFTER", value)) {
        work.goesOnAfter = ";" + value + ";";
    }
    envVariable("STANDIN_FINISH_FILE", work.finishFile);
    if (envVariable("STANDIN_CONSOLE_STEPS_FILE", work.stepsFile)) {
        work.console = true;
        work.wentOn = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
    } else if (envVariable("STANDIN_WINDOW_STEPS_FILE", work.stepsFile)) {
        work.window = true;
        makeTopLevelWindow();
    }
}

void runUntilShutdownWorkEnds() {
    if (work.console && waitedFor(work.wentOn) && !work.finishFile.empty()) {
        waitForFinishFile();
    } else if (work.window) {
        pumpMessages();
    }
}

} // namespace standin
