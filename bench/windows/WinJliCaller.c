/* WinJliCaller.c - the least a Windows launcher can do: load the Java launcher
 * library named by the first argument and call its JLI_Launch with the arguments
 * after it. */
#include <stdio.h>
#include <windows.h>

#include "WinJliCaller.h"

int main(int argc, char** argv) {
    HMODULE library = argc > 1 ? LoadLibraryA(argv[1]) : NULL;
    JliLaunch launch = library ? (JliLaunch)(void*)GetProcAddress(library, "JLI_Launch") : NULL;
    if (!launch) {
        fprintf(stderr, "jli_caller: no JLI_Launch (error %lu); usage: jli_caller JLI ARG...\n",
                GetLastError());
        return 2;
    }
    return launch(argc - 1, argv + 1, 0, NULL, 0, NULL, "", "", "java", "java", 0, 0, 0, 0);
}
