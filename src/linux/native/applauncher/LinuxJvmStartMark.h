// LinuxJvmStartMark.h - the mark of a JVM start that the Java runtime runs again
// in the same process, and the continuation of that start (only Linux specific
// code).
#pragma once

class Jvm;

namespace JvmStartMark {

// Marks the start `jvm`, which this process is about to begin, when the Java
// runtime will run the program again to put its own library directory first;
// removes a mark that is not this start's own otherwise.
void markStart(const Jvm& jvm);

// Continues the JVM start that this process began before the Java runtime ran
// the program again in the same process, and returns true when the Java
// application has ended; false, at once, for a start of the launcher's own.
bool continueEarlierJvmStart();

} // namespace JvmStartMark
