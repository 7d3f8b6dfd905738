// LinuxLastSystemError.cpp - the last error value of a Linux thread is errno.
#include "LastSystemError.h"

#include <cerrno>

void test::setLastSystemError(SysError::ErrorCode code) {
    errno = static_cast<int>(code);
}
