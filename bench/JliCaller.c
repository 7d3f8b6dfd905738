/* JliCaller.c - the least a launcher can do: load the Java launcher library named
 * by the first argument and call its JLI_Launch with the arguments after it. */
#include <dlfcn.h>
#include <stdio.h>

typedef int (*JliLaunch)(int, char**, int, const char**, int, const char**, const char*,
                         const char*, const char*, const char*, unsigned char, unsigned char,
                         unsigned char, int);

int main(int argc, char** argv) {
    void* library = argc > 1 ? dlopen(argv[1], RTLD_NOW) : NULL;
    JliLaunch launch = library ? (JliLaunch)dlsym(library, "JLI_Launch") : NULL;
    if (!launch) {
        fprintf(stderr, "jli-caller: %s\n",
                argc > 1 ? dlerror() : "usage: jli-caller LIBJLI ARG...");
        return 2;
    }
    return launch(argc - 1, argv + 1, 0, NULL, 0, NULL, "", "", "java", "java", 0, 0, 0, 0);
}
