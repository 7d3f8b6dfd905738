// WinRestartOptions.h - how the launcher starts its restarted instance, decided
// from what kind of program it is and what it was started with (only Win32
// specific code).
#pragma once

// What the waiting launcher has.
struct RestartSituation {
    // A console launcher, which reports on its console and shows no box.
    bool consoleProgram = false;
    // A console is attached to this process.
    bool hasConsole = false;
    // Standard error and output lead somewhere: a console, a file or a pipe.
    bool standardErrorUsable = false;
    bool standardOutputUsable = false;
};

// How the restarted instance is started.
struct RestartOptions {
    // Started without a console: a console launcher started without one, where
    // the system would open a console window for the child.
    bool detached = false;
    // A report channel, through which the child tells the waiting launcher that
    // it starts the JVM, that it showed a window, or why its start failed: a GUI
    // launcher shows the box.
    bool reportChannel = false;
    // The child's standard error, and its standard output, caught for the box:
    // what the Java runtime writes there would otherwise reach nobody. Standard
    // output carries the head of the runtime's fatal-error report.
    bool captureStandardError = false;
    bool captureStandardOutput = false;
};

RestartOptions restartOptionsOf(const RestartSituation& situation);
