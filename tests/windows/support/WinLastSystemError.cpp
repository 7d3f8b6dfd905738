// WinLastSystemError.cpp - the last error value of a Windows thread.
#include "LastSystemError.h"

#include "WinHeaders.h"

void test::setLastSystemError(SysError::ErrorCode code) {
    SetLastError(code);
}
