// WinSessionEvents.h - console events and the end of a session delivered to the
// launcher's processes as Windows delivers them, not as Wine does, for the
// end-to-end tests (only Win32 specific code).
#pragma once

#include <string>
#include <vector>

#include "WinHeaders.h"

namespace e2e {

// The processes attached to this process's console, this one left out.
std::vector<DWORD> otherConsoleProcesses();

// Delivers a console event to each process as the console does on Windows: a
// thread started in the process at kernelbase!CtrlRoutine with the event number,
// which runs the handler routines the process installed. For the close, logoff
// and shutdown events Windows ends each process once its handlers have returned
// (with STATUS_CONTROL_C_EXIT); Wine's CtrlRoutine does not, so this does it. An
// event that Wine dropped for the ignore flag (SetConsoleCtrlHandler(NULL,
// TRUE)) reaches the default handler on Windows unless it is Ctrl+C, and ends
// the process the same way. Returns when every thread has returned and every
// process that Windows would end has ended; empty on success, else what went
// wrong.
std::string deliverConsoleEvent(DWORD event, const std::vector<DWORD>& processIds);

// A process of the session and the shutdown level it asked for
// (SetProcessShutdownParameters; 0x280 when it asked for none). No process can
// read another one's level: Windows keeps it for its session manager, Wine in
// the process itself.
struct SessionMember {
    DWORD processId;
    DWORD shutdownLevel;
};

// Ends the session for these processes as Windows does: one process after
// the other, in the order of their shutdown levels, the highest first; within
// one level the processes without a top-level window first (Windows gives no
// order there, and this is the one that would hurt an application whose waiting
// launcher is ended first). A process with top-level windows gets
// WM_QUERYENDSESSION and WM_ENDSESSION from `wineboot --end-session`, which
// then ends it; one without is ended at its turn (wineboot leaves those alone
// and knows no levels). Empty on success, else what went wrong.
std::string endSession(const std::vector<SessionMember>& members);

} // namespace e2e
