// tstrings.h - the launcher's text type and the text conversions and operations.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// The system's text: UTF-16 code units on Windows, UTF-32 on Linux (one unit a
// code point). Paths, options, property values and messages are held in it.
using WideString = std::wstring;
using StringArray = std::vector<WideString>;

namespace tstrings {

enum Comparison { EXACT = 0, NO_CASE = 1 };

// UTF-8 in both directions. Malformed UTF-8 decodes to the empty text; a lone
// surrogate encodes as U+FFFD. Embedded NUL units survive both ways.
std::string encodeUtf8(const WideString& text);
WideString decodeUtf8(const std::string& bytes);

// The narrow encoding that the Java launcher library expects for its arguments:
// the ANSI code page on Windows, the locale's multibyte encoding on Linux.
// Characters it cannot represent become its substitute character, never a
// look-alike: a full-width quote must not turn into a quote the user never typed.
std::string encodeAnsi(const WideString& text);
// The same; `lostCharacters` tells whether any character became the substitute.
std::string encodeAnsi(const WideString& text, bool& lostCharacters);

// Decodes narrow text of the ANSI code page (Windows) or the locale's encoding
// (Linux), as another program writes it to a pipe; never fails: what does not
// decode becomes a substitute (U+FFFD or the platform's own).
WideString decodeAnsiLeniently(const std::string& bytes);

// printf-style formatting with the C library's wide printf; "%ls" takes a wide
// text on every platform.
WideString formatText(const wchar_t* format, ...);

// Splits at every occurrence of the delimiter; empty pieces stay. An empty text
// or an empty delimiter gives no pieces.
StringArray splitOn(const WideString& text, const WideString& delimiter);

bool equalsText(const WideString& a, const WideString& b, Comparison mode);
bool hasPrefix(const WideString& text, const WideString& prefix, Comparison mode);

// Lower-cases "A" to "Z" only, as the C locale does; every other unit is kept.
WideString lowerCase(const WideString& text);

// Strict ordering of texts compared after lowerCase: the ordering of maps whose
// keys ignore letter case.
bool lessIgnoringCase(const WideString& a, const WideString& b);

struct LessIgnoringCase {
    bool operator()(const WideString& a, const WideString& b) const {
        return lessIgnoringCase(a, b);
    }
};

// Writes the text of a wide stream to a narrow stream as UTF-8.
std::ostream& writeUtf8(std::ostream& out, const std::wostringstream& text);

// Widens narrow text byte by byte: each byte becomes the unit of the same value.
// Exact for ASCII; used where the system widens texts it did not decode.
WideString widen(const std::string& bytes);

} // namespace tstrings
