// WinRestartReport.h - the channel through which a restarted launcher tells the
// waiting one that it starts the JVM, or that its start failed and why (only
// Win32 specific code).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "WinHeaders.h"
#include "WinScopedHandle.h"
#include "WinStartFailureBox.h"

// A section of shared memory that only the two launchers hold: the waiting one
// makes it and lets the child inherit it, the child takes it out of its
// environment at once and keeps it from everything it starts. What the Java
// application writes, closes or cuts on its standard error cannot reach it, so
// a report in it is the child's own word. The child reports facts, not words:
// the waiting launcher composes the box, bounding what it reads.
class FailureReport {
public:
    // The waiting launcher's side: makes the section and names it in the
    // environment for the child. A failure is logged as a WARNING and gives no
    // channel: the child then shows its own box.
    static std::unique_ptr<FailureReport> create();
    // Once the child exists: the environment of this process loses the name.
    void childStarted();
    // Once the child has ended: what it reported, if it reported anything; its
    // texts decoded and bounded as the Java runtime's lines are.
    std::optional<StartFailureBox::ChildReport> read() const;

    // The restarted launcher's side, in two steps: the value of the variable,
    // taken out of the environment at once whatever this process turns out to
    // be (the Java application and what it starts never see it); then, only in
    // the instance that a launcher restarted, the channel that value names,
    // made not inheritable. Null when the value is not the number of a section
    // of this size.
    static WideString takeVariable();
    static std::unique_ptr<FailureReport> open(const WideString& value);
    // The handle value in the variable: decimal digits only, no sign, no blank,
    // no leading zero, not 0, within a handle's range.
    static std::optional<std::uintptr_t> handleNumberOf(const WideString& value);

    // Writes the report; false when it could not be written.
    bool write(const StartFailureBox::ChildReport& report) const;
    // The child's process showed a top-level window; from any thread, beside a
    // report being written.
    void markWindowShown() const;
    // The waiting launcher's side, once the child has ended.
    bool windowShown() const;

    HANDLE handle() const { return section.get(); }

    // The environment variable that names the section to the child.
    static const wchar_t* const variable;
    // The section's size; a longer report is cut.
    static constexpr DWORD size = 64 * 1024;
    // The most lines of a message that the waiting launcher takes.
    static constexpr size_t messageLineLimit = 20;

private:
    explicit FailureReport(ScopedHandle section) : section(std::move(section)) {}

    ScopedHandle section;
};
