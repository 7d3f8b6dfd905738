// LastSystemError.h - sets the platform's last error value of the calling thread
// (SetLastError on Windows, errno on Linux), for fakes that fail as system calls
// do.
#pragma once

#include "ErrorHandling.h"

namespace test {

void setLastSystemError(SysError::ErrorCode code);

} // namespace test
