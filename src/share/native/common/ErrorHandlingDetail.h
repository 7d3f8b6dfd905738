// ErrorHandlingDetail.h - the steps that compose a system error's text, for the
// platform's half of the error handling and for the tests; nothing else needs
// them.
#pragma once

#include <string>

#include "ErrorHandling.h"
#include "tstrings.h"

// The system's description of an error code on one line, without trailing blanks
// or full stops; "No description available" when the system has none. `module`
// may name a module whose message table is asked first (Windows).
WideString formatSystemMessage(SysError::ErrorCode code, void* module);
// "system error N (description)".
WideString describeSystemError(SysError::ErrorCode code, void* module);
// Replaces control units with blanks and drops trailing blanks and full stops,
// never the first unit.
WideString tidySystemMessage(WideString text);

// The text of a SysError: the message, then "label [code]" and, unless the
// failed function lies in no module, "(system error code (description))".
std::string makeMessage(const std::string& message, const char* label, const void* function,
                        SysError::ErrorCode code);
