// WinFailureSink.h - where every failure of a Windows launcher's start goes: the
// one box of a GUI launcher, its waiting launcher's report channel when it is a
// restarted instance, or a console launcher's standard error (only Win32
// specific code).
#pragma once

#include <memory>

#include "LaunchObserver.h"
#include "WinApp.h"
#include "WinRestartReport.h"

class FailureSink : public app::FailureBox, public LaunchObserver {
public:
    // `reportVariable` is the value of FailureReport::variable that the process
    // was started with (FailureReport::takeVariable); it names the channel only
    // to a restarted instance.
    FailureSink(app::ProgramKind kind, const WideString& reportVariable);

    // LaunchObserver
    void restartedInstance() override;
    void jvmStarting() override;
    bool consoleProgram() const override;
    void showFailure(const WideString& text) override;

    // app::FailureBox: the plain first line and the message; reported to the
    // waiting launcher, which composes the box, or shown here.
    WideString text(const std::exception_ptr& failure, const std::string& message) override;
    void deliver(const WideString& text, const std::exception_ptr& failure,
                 const std::string& message) override;

    bool hasReportChannel() const { return parent != nullptr; }

private:
    const app::ProgramKind kind;
    const WideString reportVariable;
    std::unique_ptr<FailureReport> parent;
};
