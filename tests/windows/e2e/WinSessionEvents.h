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

// How the console serves its processes with an event.
enum class Serving {
    // One process after another, newest first, as Windows does: the next process
    // gets the close event once the one before has ended (by itself, once its
    // handlers returned, or at the end of its time). Ctrl+C and Ctrl+Break
    // handlers are waited for by no one: their threads start one after another
    // at once.
    NewestFirst,
    // Every thread started before any is waited for: the handlers of all the
    // processes run side by side, each with its own time from its start. Here
    // the waiting launcher's hold alone keeps the job from ending the
    // application in the middle of its work.
    AllAtOnce,
};

// How long Windows lets the handlers of the close event run before it ends the
// process (HandlerRoutine, Win32 console documentation). No other console event
// has a limit; logoff and shutdown reach no process that loads user32 or gdi32
// (since Windows 7), so none of the launcher's: see endSession.
constexpr DWORD closeEventLimitMs = 5000;

// Delivers a console event to each process as the console does on Windows: a
// thread started in the process at kernelbase!CtrlRoutine with the event number,
// which runs the handler routines the process installed. The processes come
// newest first (the latest attached to the console first). After the close
// event Windows ends each process once its handlers have returned, or when they
// have not returned within closeEventLimitMs (with STATUS_CONTROL_C_EXIT);
// Wine's CtrlRoutine does neither, so this does it. An event that Wine dropped
// for the ignore flag (SetConsoleCtrlHandler(NULL, TRUE)) reaches the default
// handler on Windows unless it is Ctrl+C, and ends the process the same way.
// Returns when every handler has returned or been cut off and every process
// that Windows would end has ended; empty on success, else what went wrong.
std::string deliverConsoleEvent(DWORD event, const std::vector<DWORD>& newestFirst,
                                Serving serving);

// A process of the session and the shutdown level it asked for
// (SetProcessShutdownParameters; 0x280 when it asked for none). No process can
// read another one's level: Windows keeps it for its session manager, Wine in
// the process itself.
struct SessionMember {
    DWORD processId;
    DWORD shutdownLevel;
};

// What the end of the session found at one member's turn.
struct SessionTurn {
    DWORD processId;
    // The process still ran when its turn came, so the session ended it (or sent
    // its windows the end of the session); false when it had ended before, on
    // its own or with a process ended earlier (a job's kill on close).
    bool runningAtItsTurn;
};

// Ends the session for these processes as Windows does: one process after
// the other, in the order of their shutdown levels, the highest first; within
// one level the processes without a top-level window first, then in the order
// given (Windows gives no order there; the tests give the waiting launcher
// first, the order that would hurt its application). A process with top-level
// windows gets WM_QUERYENDSESSION and WM_ENDSESSION from `wineboot
// --end-session`, which then ends it; one without gets nothing and is ended at
// its turn (wineboot leaves those alone and knows no levels). `turns` gets one
// entry per member, in the order of the turns. Empty on success, else what went
// wrong.
std::string endSession(const std::vector<SessionMember>& members,
                       std::vector<SessionTurn>& turns);

} // namespace e2e
