/* ReturningJli.c - a Java launcher library whose JLI_Launch returns at once: the
 * runtime of the start-up comparison, so that only the caller's own cost is left. */
#ifdef _WIN32
#define RETURNING_JLI_EXPORT __declspec(dllexport)
#else
#define RETURNING_JLI_EXPORT __attribute__((visibility("default")))
#endif

RETURNING_JLI_EXPORT int
JLI_Launch(int argc, char** argv, int jargc, const char** jargv, int appclassc,
           const char** appclassv, const char* fullversion, const char* dotversion,
           const char* pname, const char* lname, unsigned char javaargs, unsigned char cpwildcard,
           unsigned char javaw, int ergo) {
    (void)argc, (void)argv, (void)jargc, (void)jargv, (void)appclassc, (void)appclassv;
    (void)fullversion, (void)dotversion, (void)pname, (void)lname, (void)javaargs;
    (void)cpwildcard, (void)javaw, (void)ergo;
    return 0;
}
