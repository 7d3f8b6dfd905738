// WinLauncherMain.cpp - the launch that every Windows launcher's entry point runs,
// and where its failure box goes (only Win32 specific code).
#include "WinLauncherMain.h"

#include <memory>
#include <new>

#include "ErrorReporting.h"
#include "LaunchSequence.h"
#include "StartFailureBox.h"
#include "SysInfo.h"
#include "WinFailureReport.h"
#include "WinHeaders.h"

namespace {

// A restarted launcher reports its failure to the launcher that waits for it,
// which shows the one box of the start.
std::unique_ptr<FailureReport> reportToParent;

WideString launcherPathForBox() {
    try {
        return SysInfo::executablePath();
    }
    JP_CATCH_ALL
    return WideString();
}

WideString startFailureText(const std::exception_ptr& failure, const std::string& message) {
    return StartFailureBox::compose(
        StartFailureBox::launcherPart(failure, tstrings::decodeUtf8(message), launcherPathForBox()),
        std::string(), std::string());
}

void deliverStartFailure(const WideString& text, const std::string& message) {
    if (reportToParent && reportToParent->write(StartFailureBox::ChildReport{text, message})) {
        return;
    }
    app::showErrorBox(text);
}

} // namespace

int launcherMain(app::ProgramKind kind) {
    reportToParent = FailureReport::takeInherited();
    const auto launch = [] {
        AllowSetForegroundWindow(ASFW_ANY);
        launchApp(SysInfo::executablePath(), SysInfo::getCommandArgs(SysInfo::DropProgramName));
    };
    static const app::FailureBox failureBox{&startFailureText, &deliverStartFailure};
    return app::wlaunch(std::nothrow, launch, failureBox, kind);
}
