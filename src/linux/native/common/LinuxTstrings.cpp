// LinuxTstrings.cpp - strict UTF-8 of our own and the locale's multibyte encoding
// (only Linux specific code).
#include "LinuxTstrings.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace tstrings {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char32_t escapedByteBase = 0xDC00;

bool isSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF || isSurrogate(code)) {
        code = replacementCharacter;
    }
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Decodes one well-formed sequence at `at`; returns its length, 0 when malformed
// (overlong forms, surrogates, values above U+10FFFF and truncation included).
size_t decodeSequence(std::string_view bytes, size_t at, char32_t& code) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() - at < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + i]);
        if (!isContinuation(byte)) {
            return 0;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || isSurrogate(code)) {
        return 0;
    }
    return length;
}

// The locale named by the environment (LC_ALL, LC_CTYPE, LANG), made once; the
// C locale when the environment names none that exists.
locale_t userLocale() {
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

// The plain C locale can represent nothing beyond ASCII; there the launcher
// takes UTF-8, the encoding of every current Linux file system and terminal, so
// that non-ASCII paths and arguments are not turned into "?".
bool localeIsAsciiOnly() {
    static const bool asciiOnly =
        std::strcmp(nl_langinfo_l(CODESET, userLocale()), "ANSI_X3.4-1968") == 0;
    return asciiOnly;
}

bool isEscapedByte(wchar_t unit) {
    const auto code = static_cast<char32_t>(unit);
    return code >= escapedByteBase + 0x80 && code <= escapedByteBase + 0xFF;
}

// UTF-8 of the text. With `keepEscapes` a unit that stands for an undecodable
// byte becomes that byte again.
std::string toUtf8(const WideString& text, bool keepEscapes) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t unit : text) {
        if (keepEscapes && isEscapedByte(unit)) {
            out.push_back(static_cast<char>(static_cast<char32_t>(unit) - escapedByteBase));
        } else {
            appendUtf8(out, static_cast<char32_t>(unit));
        }
    }
    return out;
}

// The text of UTF-8 bytes. A malformed sequence makes the whole text empty, or
// with `escapeBytes` turns each of its bytes into the unit that stands for it.
WideString fromUtf8(std::string_view bytes, bool escapeBytes) {
    WideString out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        char32_t code;
        const size_t length = decodeSequence(bytes, at, code);
        if (length != 0) {
            out.push_back(static_cast<wchar_t>(code));
            at += length;
        } else if (escapeBytes) {
            out.push_back(
                static_cast<wchar_t>(escapedByteBase + static_cast<unsigned char>(bytes[at])));
            ++at;
        } else {
            return WideString();
        }
    }
    return out;
}

// Text of ASCII characters alone is the same in every locale's encoding (the
// locales of a Linux system encode ASCII as ASCII: localedef calls any other
// character set not ISO C compliant), so it needs no locale at all. Most paths,
// names and arguments are ASCII, and making the locale reads several files.
template <class Text> bool isAscii(const Text& text) {
    using Unit = std::make_unsigned_t<typename Text::value_type>;
    return std::all_of(text.begin(), text.end(),
                       [](auto unit) { return static_cast<Unit>(unit) < 0x80; });
}

// Runs `convert` with the user's locale as the calling thread's locale.
template <class Convert> auto inUserLocale(Convert convert) {
    const locale_t previous = uselocale(userLocale());
    auto result = convert();
    uselocale(previous);
    return result;
}

} // namespace

std::string encodeUtf8(const WideString& text) {
    return toUtf8(text, false);
}

WideString decodeUtf8(const std::string& bytes) {
    return fromUtf8(bytes, false);
}

std::string encodeAnsi(const WideString& text) {
    bool lostCharacters = false;
    return encodeAnsi(text, lostCharacters);
}

std::string encodeAnsi(const WideString& text, bool& lostCharacters) {
    lostCharacters = false;
    if (isAscii(text)) {
        return std::string(text.begin(), text.end());
    }
    if (localeIsAsciiOnly()) {
        return toUtf8(text, true);
    }
    return inUserLocale([&text, &lostCharacters] {
        std::string out;
        out.reserve(text.size());
        char buffer[MB_LEN_MAX];
        std::mbstate_t state{};
        for (const wchar_t unit : text) {
            if (isEscapedByte(unit)) {
                out.push_back(static_cast<char>(static_cast<char32_t>(unit) - escapedByteBase));
                continue;
            }
            const size_t length = std::wcrtomb(buffer, unit, &state);
            if (length == static_cast<size_t>(-1)) {
                state = std::mbstate_t{};
                out.push_back('?');
                lostCharacters = true;
            } else {
                out.append(buffer, length);
            }
        }
        return out;
    });
}

WideString decodeLocale(std::string_view bytes) {
    if (isAscii(bytes)) {
        return WideString(bytes.begin(), bytes.end());
    }
    if (localeIsAsciiOnly()) {
        return fromUtf8(bytes, true);
    }
    return inUserLocale([&bytes] {
        WideString out;
        out.reserve(bytes.size());
        std::mbstate_t state{};
        for (size_t at = 0; at < bytes.size();) {
            wchar_t unit;
            const size_t length = std::mbrtowc(&unit, &bytes[at], bytes.size() - at, &state);
            if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
                state = std::mbstate_t{};
                out.push_back(
                    static_cast<wchar_t>(escapedByteBase + static_cast<unsigned char>(bytes[at])));
                ++at;
            } else {
                // A NUL byte decodes with length 0 and still takes one byte.
                out.push_back(unit);
                at += length == 0 ? 1 : length;
            }
        }
        return out;
    });
}

WideString decodeAnsiLeniently(const std::string& bytes) {
    // A byte that does not decode keeps its escape unit, which a reader of the
    // text replaces.
    return decodeLocale(bytes);
}

} // namespace tstrings
