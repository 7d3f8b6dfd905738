// LinuxLaunchPlatform.h - the Linux part of a start that the launch sequence
// does not know of (only Linux specific code).
#pragma once

// Continues the JVM start that this process began before the Java runtime ran
// the program again in the same process, and returns true when the Java
// application has ended; false, at once, for a start of the launcher's own.
bool continueEarlierJvmStart();
