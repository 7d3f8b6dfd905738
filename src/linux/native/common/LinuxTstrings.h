// LinuxTstrings.h - the Linux-only text conversion (only Linux specific code).
#pragma once

#include <string>
#include <string_view>

#include "tstrings.h"

namespace tstrings {

// Decodes bytes in the locale's multibyte encoding (UTF-8 when the locale is the
// plain ASCII C locale), the inverse of encodeAnsi.
// A byte that does not decode becomes the unit U+DC00 + byte, which encodeAnsi
// turns back into that byte, so command-line arguments survive unchanged.
WideString decodeLocale(std::string_view bytes);

} // namespace tstrings
