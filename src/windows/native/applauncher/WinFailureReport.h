// WinFailureReport.h - the channel through which a restarted launcher tells the
// waiting one that its start failed and what the box should say (only Win32
// specific code).
#pragma once

#include <memory>
#include <optional>

#include "StartFailureBox.h"
#include "WinHeaders.h"
#include "WinScopedHandle.h"

// A section of shared memory that only the two launchers hold: the waiting one
// makes it and lets the child inherit it, the child takes it out of its
// environment at once and keeps it from everything it starts. What the Java
// application writes, closes or cuts on its standard error cannot reach it, so
// a report in it is the child's own word that its start failed.
class FailureReport {
public:
    // The waiting launcher's side: makes the section and names it in the
    // environment for the child. A failure is logged as a WARNING and gives no
    // channel: the child then shows its own box.
    static std::unique_ptr<FailureReport> create();
    // Once the child exists: the environment of this process loses the name.
    void childStarted();
    // Once the child has ended: what it reported, if it reported anything.
    std::optional<StartFailureBox::ChildReport> read() const;

    // The restarted launcher's side: the channel that the environment names,
    // taken out of the environment and made not inheritable; null when there is
    // none or the name is not a channel.
    static std::unique_ptr<FailureReport> takeInherited();
    // Writes the report; false when it could not be written.
    bool write(const StartFailureBox::ChildReport& report) const;

    HANDLE handle() const { return section.get(); }

    // The environment variable that names the section to the child.
    static const wchar_t* const variable;
    // The section's size; a longer report is cut.
    static constexpr DWORD size = 64 * 1024;

private:
    explicit FailureReport(ScopedHandle section) : section(std::move(section)) {}

    ScopedHandle section;
};
