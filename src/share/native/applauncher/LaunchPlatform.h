// LaunchPlatform.h - what the launch leaves the platform to do: restart the
// launcher, load the runtime's libraries and continue a start that the Java runtime ran again. Each
// platform implements it in its launcher's own file; the facts it goes by are in
// PlatformConventions.h.
#pragma once

#include <vector>

#include "Dll.h"
#include "LaunchObserver.h"
#include "StartFailureBox.h"
#include "tstrings.h"

class Jvm;

namespace LaunchPlatform {

// The path by which the launcher at `launcherPath` starts itself again: the path
// itself, or on Windows its short form when the path is too long to start a
// program by (raised when it has none). The restarted instance still knows itself
// by `launcherPath`, which SysInfo::executablePath gives it in its long form.
WideString restartProgramOf(const WideString& launcherPath);

// Starts the launcher at `launcherPath` again by `program`, in the environment as
// it now is, with the same arguments, and ends this process with the restarted
// instance's exit code. Where the restarted instance's failure would go unseen,
// the observer is shown it; `facts` describe the start for its words.
[[noreturn]] void restartLauncher(const WideString& launcherPath, const WideString& program,
                                  const StringArray& args, const StartFailureBox::StartFacts& facts,
                                  LaunchObserver& observer);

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

// Continues the JVM start that this process began before the Java runtime ran
// the program again in the same process (Linux's runtime does so to put its own
// library directory first), and returns true when the Java application has
// ended; false, at once, for a start of the launcher's own, and always on
// Windows, whose runtime never runs the program again.
bool continueEarlierJvmStart();

} // namespace LaunchPlatform

// Loads the library by its full path so that the libraries it depends on are found
// beside it. The result holds one reference to the library.
Dll loadDll(const WideString& path);
