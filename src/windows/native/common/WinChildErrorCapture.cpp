// WinChildErrorCapture.cpp - the pipe that carries the restarted launcher's
// standard error to the waiting launcher (only Win32 specific code).
#include "WinChildErrorCapture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ErrorHandling.h"
#include "Log.h"

namespace {

// The variable that tells the child which of its handles is the pipe; its value
// is the handle's number, which an inherited handle keeps in the child.
const wchar_t markerVariable[] = L"TARVIK_LAUNCHER_ERROR_PIPE";

// The pipe's buffer; the drain empties it as fast as the child fills it.
constexpr DWORD pipeBufferBytes = 64 * 1024;

WideString handleNumber(HANDLE handle) {
    MessageText number;
    number << reinterpret_cast<std::uintptr_t>(handle);
    return number.take();
}

// A name no other pipe has: the first instance of it is ours alone.
WideString uniquePipeName() {
    static unsigned counter = 0;
    MessageText name;
    name << L"\\\\.\\pipe\\tarvik-launcher-stderr-" << GetCurrentProcessId() << L"-"
         << GetTickCount64() << L"-" << ++counter;
    return name.str();
}

ScopedHandle createEvent() {
    ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        JP_THROW_SYS_ERROR(CreateEventW, L"CreateEvent() failed");
    }
    return event;
}

bool isBlank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r';
}

bool isUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

WideString decodeAnsi(const std::string& bytes) {
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0) {
        return WideString();
    }
    WideString text(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, &text[0], needed);
    return text;
}

} // namespace

bool ChildErrorCapture::hasUsableStandardError() {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return false;
    }
    SetLastError(NO_ERROR);
    return GetFileType(error) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

std::unique_ptr<ChildErrorCapture> ChildErrorCapture::create() {
    try {
        return std::unique_ptr<ChildErrorCapture>(new ChildErrorCapture());
    } catch (const std::runtime_error& error) {
        SetEnvironmentVariableW(markerVariable, nullptr);
        LOG_WARNING(L"The restarted launcher's standard error is not captured: "
                    << tstrings::decodeUtf8(error.what()));
    }
    return nullptr;
}

bool ChildErrorCapture::standardErrorIsParentsPipe() {
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(markerVariable, value, 32);
    if (length == 0) {
        return false;
    }
    SetEnvironmentVariableW(markerVariable, nullptr);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    return length < 32 && error != nullptr && error != INVALID_HANDLE_VALUE &&
           handleNumber(error) == value && GetFileType(error) == FILE_TYPE_PIPE;
}

ChildErrorCapture::ChildErrorCapture() : readDone(createEvent()), stopRequested(createEvent()) {
    const WideString name = uniquePipeName();
    readEnd.reset(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        pipeBufferBytes, 0, nullptr));
    if (!readEnd) {
        JP_THROW_SYS_ERROR(CreateNamedPipeW, L"CreateNamedPipe(" << name << L") failed");
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    writeEnd.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writeEnd) {
        JP_THROW_SYS_ERROR(CreateFileW, L"CreateFile(" << name << L") failed");
    }
    if (!SetEnvironmentVariableW(markerVariable, handleNumber(writeEnd.get()).c_str())) {
        JP_THROW_SYS_ERROR(SetEnvironmentVariableW,
                           L"SetEnvironmentVariable(" << markerVariable << L") failed");
    }
    // Last: once it runs, the drain thread uses this object until it is stopped.
    drainer.reset(CreateThread(nullptr, 0, &ChildErrorCapture::drain, this, 0, nullptr));
    if (!drainer) {
        JP_THROW_SYS_ERROR(CreateThread, L"CreateThread() failed");
    }
    LOG_TRACE(L"Standard error of the restarted launcher goes to " << name);
}

ChildErrorCapture::~ChildErrorCapture() {
    stopDraining();
}

void ChildErrorCapture::childStarted() {
    writeEnd.reset();
}

std::string ChildErrorCapture::finish() {
    stopDraining();
    if (kept.size() > keptBytes) {
        kept.erase(0, kept.size() - keptBytes);
        cut = true;
    }
    if (cut) {
        // The kept text starts inside a line, perhaps inside a character.
        const size_t lineEnd = kept.find('\n');
        if (lineEnd != std::string::npos) {
            kept.erase(0, lineEnd + 1);
        } else {
            const auto start = std::find_if_not(kept.begin(), kept.end(), isUtf8Continuation);
            kept.erase(kept.begin(), start);
        }
    }
    return std::move(kept);
}

WideString ChildErrorCapture::lastLines(const std::string& captured) {
    // Line by line: the launcher writes UTF-8, the Java runtime the ANSI code page.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < captured.size()) {
        const size_t end = std::min(captured.find('\n', start), captured.size());
        std::string line = captured.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    while (!lines.empty() && std::all_of(lines.back().begin(), lines.back().end(), isBlank)) {
        lines.pop_back();
    }
    const size_t first = lines.size() > shownLines ? lines.size() - shownLines : 0;
    WideString shown;
    for (size_t i = first; i < lines.size(); ++i) {
        if (i > first) {
            shown += L'\n';
        }
        const WideString text = tstrings::decodeUtf8(lines[i]);
        shown += text.empty() ? decodeAnsi(lines[i]) : text;
    }
    return shown;
}

DWORD WINAPI ChildErrorCapture::drain(void* self) {
    static_cast<ChildErrorCapture*>(self)->drainUntilStopped();
    return 0;
}

void ChildErrorCapture::drainUntilStopped() {
    while (readOnce(true)) {
    }
    drainWhatIsLeft();
}

// Everything the child wrote before it ended is in the pipe by now. Only what is
// there is read: a process that the child started may still hold the pipe and
// write on, and nobody waits for it.
void ChildErrorCapture::drainWhatIsLeft() {
    DWORD available = 0;
    if (!PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr)) {
        return;
    }
    const std::uint64_t wanted = received + available;
    while (received < wanted && readOnce(false)) {
    }
}

bool ChildErrorCapture::readOnce(bool stoppable) {
    OVERLAPPED request{};
    request.hEvent = readDone.get();
    // ERROR_BROKEN_PIPE: the child and everything that inherited its end have
    // closed it, and all it wrote has been read.
    if (!ReadFile(readEnd.get(), buffer, sizeof(buffer), nullptr, &request) &&
        GetLastError() != ERROR_IO_PENDING) {
        return false;
    }
    bool goOn = true;
    if (stoppable) {
        const HANDLE events[] = {readDone.get(), stopRequested.get()};
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
            // Stopped: the read may still have taken bytes before it is cancelled.
            CancelIoEx(readEnd.get(), &request);
            goOn = false;
        }
    }
    // The request must be complete before it goes out of scope.
    DWORD got = 0;
    if (!GetOverlappedResult(readEnd.get(), &request, &got, TRUE)) {
        return false;
    }
    keep(buffer, got);
    return goOn;
}

void ChildErrorCapture::keep(const char* bytes, size_t size) {
    received += size;
    kept.append(bytes, size);
    // Trimmed now and then rather than on every read: twice the kept size at most.
    if (kept.size() > 2 * keptBytes) {
        kept.erase(0, kept.size() - keptBytes);
        cut = true;
    }
}

void ChildErrorCapture::stopDraining() {
    if (drainer && !stopped) {
        SetEvent(stopRequested.get());
        WaitForSingleObject(drainer.get(), INFINITE);
    }
    stopped = true;
}
