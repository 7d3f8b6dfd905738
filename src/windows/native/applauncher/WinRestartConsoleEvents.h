// WinRestartConsoleEvents.h - how the waiting launcher of a restart meets the console's
// events and the end of the session: it never ends before its child (only Win32
// specific code).
#pragma once

#include "WinHeaders.h"

namespace ConsoleEvents {

// From now on the calling process outlives the child:
// - Ctrl+C and Ctrl+Break reach the child too, which decides what they mean;
//   this process goes on waiting;
// - on the close, logoff and shutdown events this process holds back its end
//   until the child has ended, at most as long as Windows lets a handler run, so
//   that the job does not end the child in the middle of its own handler;
// - at the end of a session Windows ends this process after the child, which may
//   still be answering WM_ENDSESSION.
// The child's handle is duplicated; the caller keeps its own. Raises when the
// handler cannot be installed.
void outliveChild(HANDLE child);

} // namespace ConsoleEvents
