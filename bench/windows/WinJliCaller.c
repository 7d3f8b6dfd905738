/* WinJliCaller.c - the least a Windows launcher can do: load the Java launcher
 * library named by the first argument and call its JLI_Launch with the arguments
 * after it. */
#include <stdio.h>
#include <windows.h>

#ifdef JLI_CALLER_WITH_GUI_LIBRARIES
/* Built so (the _gui variant), it imports what the launcher imports beside the C
 * runtime: user32 for its message boxes and shell32 for the split of its command
 * line. The system loads both before main runs, and so their cost is that of any
 * program that shows a box. */
#include <shellapi.h>
const void* volatile jliCallerGuiImports[] = {(const void*)MessageBoxW,
                                              (const void*)CommandLineToArgvW};
#endif

typedef int (*JliLaunch)(int, char**, int, const char**, int, const char**, const char*,
                         const char*, const char*, const char*, unsigned char, unsigned char,
                         unsigned char, int);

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
