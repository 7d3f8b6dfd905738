// WinRestartCapture.cpp - the pipe that carries the restarted launcher's
// standard error to the waiting launcher (only Win32 specific code).
#include "WinRestartCapture.h"

#include <algorithm>
#include <cstdint>

#include "ErrorHandling.h"
#include "Log.h"

namespace {

// The end of a line that the kept text starts inside is kept from this length
// on: a box shows that much of a line and more.
constexpr size_t partOfALineKept = 1024;

// The pipe's buffer; the drain empties it as fast as the child fills it.
constexpr DWORD pipeBufferBytes = 1024 * 1024;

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
        JP_THROW_SYS_CALL_FAILED(CreateEvent);
    }
    return event;
}

bool isUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool isUsable(DWORD standardHandle) {
    const HANDLE handle = GetStdHandle(standardHandle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

} // namespace

bool ChildErrorCapture::hasUsableStandardError() {
    return isUsable(STD_ERROR_HANDLE);
}

bool ChildErrorCapture::hasUsableStandardOutput() {
    return isUsable(STD_OUTPUT_HANDLE);
}

std::unique_ptr<ChildErrorCapture> ChildErrorCapture::create() {
    try {
        return std::unique_ptr<ChildErrorCapture>(new ChildErrorCapture());
    } catch (const std::runtime_error& error) {
        LOG_WARNING(L"The restarted launcher's standard error is not captured: "
                    << tstrings::decodeUtf8(error.what()));
    }
    return nullptr;
}

ChildErrorCapture::ChildErrorCapture()
    : readDone(createEvent()), stopRequested(createEvent()), buffer(new char[readBytes]) {
    const WideString name = uniquePipeName();
    readEnd.reset(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        pipeBufferBytes, 0, nullptr));
    if (!readEnd) {
        JP_THROW_SYS_CALL_FAILED_ARGS(CreateNamedPipe, name);
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    writeEnd.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writeEnd) {
        JP_THROW_SYS_CALL_FAILED_ARGS(CreateFile, name);
    }
    // Last: once it runs, the drain thread uses this object until it is stopped.
    drainer.reset(CreateThread(nullptr, 0, &ChildErrorCapture::drain, this, 0, nullptr));
    if (!drainer) {
        JP_THROW_SYS_CALL_FAILED(CreateThread);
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
        // The kept text starts inside a line, perhaps inside a character: a short
        // piece of a line is dropped, the end of a long one is kept.
        const size_t lineEnd = kept.find('\n');
        if (lineEnd != std::string::npos && lineEnd < partOfALineKept) {
            kept.erase(0, lineEnd + 1);
        } else {
            const auto start = std::find_if_not(kept.begin(), kept.end(), isUtf8Continuation);
            kept.erase(kept.begin(), start);
        }
    }
    return std::move(kept);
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
    if (!ReadFile(readEnd.get(), buffer.get(), static_cast<DWORD>(readBytes), nullptr, &request) &&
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
    keep(buffer.get(), got);
    return goOn;
}

void ChildErrorCapture::keep(const char* bytes, size_t size) {
    received += size;
    // A read that brings more than is kept replaces what was kept: nothing of a
    // chatty child is copied twice.
    if (size >= keptBytes) {
        cut = received > keptBytes;
        kept.assign(bytes + size - keptBytes, keptBytes);
        return;
    }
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
