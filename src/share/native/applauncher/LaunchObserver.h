// LaunchObserver.h - what one start of the launcher tells whoever reports its
// failure, and what it asks of it: the entry point of each launcher makes one
// and hands it to the launch.
#pragma once

#include "tstrings.h"

class LaunchObserver {
public:
    virtual ~LaunchObserver() = default;

    // This process is the instance that a launcher restarted: its restart mark
    // checked out. Called at most once, before anything else of the launch.
    virtual void restartedInstance() {}
    // The JVM is about to start in this process: if the process ends from now on
    // without a failure reported, the Java runtime or the application ended it.
    virtual void jvmStarting() {}
    // True when the launcher is a console program: it has the console it was
    // started from and reports there, never in a box.
    virtual bool consoleProgram() const { return true; }
    // Shows the text of a failed start of a restarted instance (a box, where
    // there are boxes).
    virtual void showFailure(const WideString& /*text*/) {}
};
