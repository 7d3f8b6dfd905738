// LaunchPlatform.h - what the launch leaves the platform to do: restart the
// launcher and prepare a JVM start in this process. Each platform implements it
// in its launcher's own file; the facts it goes by are in Platform.h, the load
// of the runtime's libraries in RuntimeLibraries.h.
#pragma once

#include "LaunchObserver.h"
#include "tstrings.h"

class Jvm;
struct LaunchPlan;

namespace LaunchPlatform {

// The path by which the launcher at `launcherPath` starts itself again: the path
// itself, or on Windows its short form when the path is too long to start a
// program by (raised when it has none). The restarted instance still knows itself
// by `launcherPath`, which SysInfo::executablePath gives it in its long form.
WideString restartProgramOf(const WideString& launcherPath);

// Starts the launcher of `plan` again by its restart program, in the environment
// as it now is, with the same arguments, and ends this process with the
// restarted instance's exit code. The plan's JVM description, whose environment
// is applied by now, is dropped before the restarted instance starts; what the
// platform needs of it it takes first. Where the restarted instance's failure
// would go unseen, the observer is shown it.
[[noreturn]] void restartLauncher(LaunchPlan&& plan, LaunchObserver& observer);

// The process id that this process writes into the restart mark of the
// instance it restarts, and the one that a restarted instance finds there when
// the mark is its restarter's: on Linux both are the process's own (the restart
// replaces the image, in the same process), on Windows the restarter's own and
// the restarted instance's parent. 0 when it cannot be known.
unsigned long long restartingProcessId();
unsigned long long processIdOfRestarter();

// What this process needs before it loads the runtime of the start `jvm` and
// starts it.
void prepareInProcessStart(const Jvm& jvm);

} // namespace LaunchPlatform
