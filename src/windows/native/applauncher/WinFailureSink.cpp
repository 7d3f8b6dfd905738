// WinFailureSink.cpp - the failure sink of a Windows launcher (only Win32
// specific code).
#include "WinFailureSink.h"

#include "ErrorReporting.h"
#include "SysInfo.h"
#include "WinRestartWindowWatch.h"
#include "WinStartFailureBox.h"

namespace {

WideString launcherPathForBox() {
    try {
        return SysInfo::executablePath();
    }
    JP_CATCH_ALL
    return WideString();
}

} // namespace

FailureSink::FailureSink(app::ProgramKind kind, const WideString& reportVariable)
    : kind(kind), reportVariable(reportVariable) {}

void FailureSink::restartedInstance() {
    // Only the launcher that restarted this one made a channel for it; a value
    // that anyone else set names nothing of ours.
    if (kind == app::GuiProgram && !reportVariable.empty()) {
        parent = FailureReport::open(reportVariable);
    }
}

void FailureSink::jvmStarting() {
    if (parent) {
        StartFailureBox::ChildReport starting;
        starting.state = StartFailureBox::ChildReport::State::StartingJvm;
        parent->write(starting);
        // The channel lives as long as the process, as the watch does.
        const FailureReport* const channel = parent.get();
        ShownWindowWatch::start([channel] { channel->markWindowShown(); });
    }
}

bool FailureSink::consoleProgram() const {
    return kind == app::ConsoleProgram;
}

void FailureSink::showFailure(const WideString& text) {
    // A console program has its standard error for the message, and a box would
    // hold up a script that waits for it.
    if (kind == app::GuiProgram) {
        app::showErrorBox(text);
    }
}

WideString FailureSink::text(const std::exception_ptr& failure, const std::string& message) {
    return StartFailureBox::launcherPart(failure, tstrings::decodeUtf8(message),
                                         launcherPathForBox());
}

void FailureSink::deliver(const WideString& text, const std::exception_ptr& failure,
                          const std::string& message) {
    if (parent) {
        StartFailureBox::ChildReport report;
        report.state = StartFailureBox::ChildReport::State::Failed;
        report.failure = findStartFailure(failure);
        report.message = tstrings::decodeUtf8(message);
        report.standardErrorLine = message;
        if (parent->write(report)) {
            return;
        }
    }
    showFailure(text);
}
