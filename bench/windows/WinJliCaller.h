/* WinJliCaller.h - what the two least Windows launchers share: the type of
 * JLI_Launch and, in their _gui variants, the launcher's imports beside the C
 * runtime. */
#pragma once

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
