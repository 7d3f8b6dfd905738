// WinRestartCapture.h - the restarted launcher's standard error as a pipe that
// the waiting launcher drains, for a launcher without a standard error of its own
// (only Win32 specific code).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "WinHeaders.h"
#include "WinScopedHandle.h"
#include "tstrings.h"

// A launcher started from Explorer or a shortcut has no standard error. The Java
// runtime, when it refuses to start, writes its reason there and ends the
// process itself, so without a pipe to catch it the user would see nothing.
//
// The waiting launcher hands the child the writing end of a pipe as its standard
// error and reads everything that arrives for as long as the child runs, so the
// child never blocks on it; it keeps only the last bytes, the context of a
// failure box. Whether there is a box at all is not decided by what arrives.
class ChildErrorCapture {
public:
    // How much of the child's standard error is kept: the end of it.
    static constexpr size_t keptBytes = 16 * 1024;
    // How much one read takes: a chatty child must not cost a read every page.
    static constexpr size_t readBytes = 256 * 1024;

    // True when this process's standard error, or output, leads somewhere: a
    // console, a file or a pipe.
    static bool hasUsableStandardError();
    static bool hasUsableStandardOutput();

    // Makes the pipe and starts draining it. A failure is logged as a WARNING and
    // gives no capture: the child then starts as it would without one.
    static std::unique_ptr<ChildErrorCapture> create();

    ~ChildErrorCapture();
    ChildErrorCapture(const ChildErrorCapture&) = delete;
    ChildErrorCapture& operator=(const ChildErrorCapture&) = delete;

    // The child's standard error: inheritable, held until childStarted().
    HANDLE childEnd() const { return writeEnd.get(); }
    // Closes this process's copy of the child's end once the child holds its own.
    void childStarted();

    // After the child has ended: reads what is left in the pipe, stops and
    // returns the last keptBytes of what arrived, from the start of a line when
    // the text was longer.
    std::string finish();

private:
    ChildErrorCapture();

    static DWORD WINAPI drain(void* self);
    void drainUntilStopped();
    void drainWhatIsLeft();
    // Reads once and waits for the read, or for the stop when `stoppable`;
    // false when nothing more can come.
    bool readOnce(bool stoppable);
    void keep(const char* bytes, size_t size);
    void stopDraining();

    ScopedHandle readEnd;
    ScopedHandle writeEnd;
    ScopedHandle readDone;
    ScopedHandle stopRequested;
    ScopedHandle drainer;
    std::string kept;
    // Every byte that arrived, kept or not.
    std::uint64_t received = 0;
    bool cut = false;
    bool stopped = false;
    std::unique_ptr<char[]> buffer;
};
