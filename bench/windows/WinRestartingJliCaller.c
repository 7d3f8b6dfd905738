/* WinRestartingJliCaller.c - the least a Windows launcher can do on the restart
 * path: the first process puts the directory of the Java launcher library (its
 * first argument) into PATH, starts itself again, suspended, inside a job object
 * that ends the child with it, resumes the child, waits for it and exits with its
 * code; the second calls JLI_Launch like WinJliCaller.c. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "WinJliCaller.h"

/* Set in the environment that the child inherits, so the second process goes on to JLI_Launch
   instead of restarting again. */
#define RESTARTED_MARK "RESTARTING_JLI_CALLER_RESTARTED"

/* Returns 2 so that a caller can report the step and pass on the exit code in one statement. */
static int failed(const char* step) {
    fprintf(stderr, "restarting_jli_caller: %s failed, error %lu\n", step, GetLastError());
    return 2;
}

static int extendPath(const char* library) {
    const char* slash = strrchr(library, '\\');
    const char* other = strrchr(library, '/');
    /* Whichever separator comes last ends the directory: "C:\jre/bin/jli.dll" gives "C:\jre/bin".
       With neither, the length is 0. */
    if (!slash || (other && other > slash)) {
        slash = other;
    }
    size_t dirLength = slash ? (size_t)(slash - library) : 0;
    DWORD oldLength = GetEnvironmentVariableA("PATH", NULL, 0);
    char* path = malloc(oldLength + dirLength + 2);
    if (!path) {
        return 0;
    }
    /* The sizing call counted the terminator, this one does not: for a PATH of "C:\a", oldLength
       is 5 and got is 4, so the semicolon replaces the terminator and the directory starts at
       index 5. An unset PATH gives 0 for both. */
    DWORD got = oldLength ? GetEnvironmentVariableA("PATH", path, oldLength) : 0;
    path[got] = ';';
    memcpy(path + got + 1, library, dirLength);
    path[got + 1 + dirLength] = '\0';
    BOOL set = SetEnvironmentVariableA("PATH", path);
    free(path);
    return set && SetEnvironmentVariableA(RESTARTED_MARK, "1");
}

static int restart(const char* library) {
    if (!extendPath(library)) {
        return failed("extending PATH");
    }
    HANDLE job = CreateJobObjectW(NULL, NULL);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    memset(&limits, 0, sizeof(limits));
    /* The job handle stays open until this process ends, and closing it then kills a child still
       running. Silent breakaway keeps processes that the child starts out of the job. */
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!job ||
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        return failed("making the job");
    }
    static wchar_t self[32768];
    if (!GetModuleFileNameW(NULL, self, sizeof(self) / sizeof(self[0]))) {
        return failed("GetModuleFileNameW");
    }
    const wchar_t* line = GetCommandLineW();
    /* CreateProcessW may modify its command line buffer, so it gets a copy. */
    wchar_t* writable = malloc((wcslen(line) + 1) * sizeof(wchar_t));
    if (!writable) {
        return failed("copying the command line");
    }
    wcscpy(writable, line);
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child;
    if (!CreateProcessW(self, writable, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &startup,
                        &child)) {
        return failed("CreateProcessW");
    }
    /* The order matters: the child joins the job while suspended, so none of its code runs outside
       it. */
    if (!AssignProcessToJobObject(job, child.hProcess) ||
        ResumeThread(child.hThread) == (DWORD)-1 ||
        WaitForSingleObject(child.hProcess, INFINITE) == WAIT_FAILED) {
        TerminateProcess(child.hProcess, 2);
        return failed("running the child");
    }
    /* Stays 2 if the exit code cannot be read. */
    DWORD code = 2;
    GetExitCodeProcess(child.hProcess, &code);
    return (int)code;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: restarting_jli_caller JLI ARG...\n");
        return 2;
    }
    if (!getenv(RESTARTED_MARK)) {
        return restart(argv[1]);
    }
    HMODULE library = LoadLibraryA(argv[1]);
    JliLaunch launch = library ? (JliLaunch)(void*)GetProcAddress(library, "JLI_Launch") : NULL;
    if (!launch) {
        return failed("loading JLI_Launch");
    }
    /* Dropping the program name makes the library path argv[0] for JLI_Launch. */
    return launch(argc - 1, argv + 1, 0, NULL, 0, NULL, "", "", "java", "java", 0, 0, 0, 0);
}
