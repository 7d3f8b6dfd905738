// StandinNoEntry.cpp - a Java launcher library stand-in without JLI_Launch, for
// the tests of a missing entry point.
extern "C" STANDIN_EXPORT int JLI_NotTheLaunchFunction() {
    return 0;
}
