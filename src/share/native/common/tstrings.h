// tstrings.h - the launcher's text type and the text conversions and operations.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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

bool equalsText(std::wstring_view a, std::wstring_view b, Comparison mode);
bool hasPrefix(std::wstring_view text, std::wstring_view prefix, Comparison mode);

// Lower-cases "A" to "Z" only, as the C locale does; every other unit is kept.
WideString lowerCase(const WideString& text);

// Strict ordering of texts compared after lowerCase: the ordering of maps whose
// keys ignore letter case.
bool lessIgnoringCase(std::wstring_view a, std::wstring_view b);

// Transparent: a map with this order is searched with a view, without making a
// text of it.
struct LessIgnoringCase {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const {
        return lessIgnoringCase(a, b);
    }
};

// Writes the whole text of a wide text (anything with str(): a MessageText, a
// wide string stream) to a narrow output (anything with write(data, count)) as
// UTF-8.
template <class NarrowOutput, class WideText>
NarrowOutput& writeUtf8(NarrowOutput& out, const WideText& text) {
    const std::string bytes = encodeUtf8(text.str());
    out.write(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
    return out;
}

// Widens narrow text byte by byte: each byte becomes the unit of the same value.
// Exact for ASCII; used where the system widens texts it did not decode.
WideString widen(const std::string& bytes);

// The decimal digits of a number, without the C library's formatting.
inline WideString decimal(unsigned long long value) {
    WideString digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Reads the decimal digits of `text` from `position` on into `number` and moves
// `position` past them. False without a digit, and for a number beyond the
// range of `number`, which is never taken modulo its range.
template <class Text>
bool readDecimal(const Text& text, size_t& position, unsigned long long& number) {
    const size_t begin = position;
    const unsigned long long largest = ~0ULL;
    number = 0;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        const unsigned long long digit = static_cast<unsigned long long>(text[position] - '0');
        if (number > (largest - digit) / 10) {
            return false;
        }
        number = number * 10 + digit;
    }
    return position > begin;
}

} // namespace tstrings
