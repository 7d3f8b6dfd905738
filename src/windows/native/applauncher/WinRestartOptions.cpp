// WinRestartOptions.cpp - the restart's options from the launcher's situation
// (only Win32 specific code).
#include "WinRestartOptions.h"

RestartOptions restartOptionsOf(const RestartSituation& situation) {
    RestartOptions options;
    const bool gui = !situation.consoleProgram;
    options.detached = situation.consoleProgram && !situation.hasConsole;
    // A console launcher's child writes its failure to the console and standard
    // handles that it shares with the waiting launcher.
    options.reportChannel = gui;
    options.captureStandardError = gui && !situation.standardErrorUsable;
    options.captureStandardOutput = options.captureStandardError && !situation.standardOutputUsable;
    return options;
}
