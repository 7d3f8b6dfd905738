// WinHeaders.h - the one place that includes <windows.h> (only Win32 specific code).
#pragma once

#ifndef _WIN32
#error "WinHeaders.h is for Windows builds only"
#endif

// The launcher calls the wide functions, and its system errors name them by the
// generic names (CreateEvent) that stand for the wide ones only with UNICODE.
#ifndef UNICODE
#error "the Windows build defines UNICODE"
#endif

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// <wingdi.h> defines ERROR as a macro, which would replace the log level of
// that name; the launcher uses no GDI call that needs it.
#ifdef ERROR
#undef ERROR
#endif
