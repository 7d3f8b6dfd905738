/* RestartingJliCaller.c - the least a launcher can do on the restart path: the first
 * image puts the directory of the Java launcher library (its first argument) into
 * LD_LIBRARY_PATH and replaces itself, the second calls JLI_Launch like JliCaller.c. */
#include <dlfcn.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*JliLaunch)(int, char**, int, const char**, int, const char**, const char*,
                         const char*, const char*, const char*, unsigned char, unsigned char,
                         unsigned char, int);

int main(int argc, char** argv) {
    if (argc > 1 && !getenv("LD_LIBRARY_PATH")) {
        char* copy = strdup(argv[1]);
        if (copy && setenv("LD_LIBRARY_PATH", dirname(copy), 1) == 0) {
            execv("/proc/self/exe", argv);
        }
        perror("restarting-jli-caller");
        return 2;
    }
    void* library = argc > 1 ? dlopen(argv[1], RTLD_NOW) : NULL;
    JliLaunch launch = library ? (JliLaunch)dlsym(library, "JLI_Launch") : NULL;
    if (!launch) {
        fprintf(stderr, "restarting-jli-caller: %s\n",
                argc > 1 ? dlerror() : "usage: restarting-jli-caller LIBJLI ARG...");
        return 2;
    }
    return launch(argc - 1, argv + 1, 0, NULL, 0, NULL, "", "", "java", "java", 0, 0, 0, 0);
}
