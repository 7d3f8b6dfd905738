// Utf8Fuzzer.cpp - round trips of the UTF-8 conversions and of the locale
// conversions on Linux, for arbitrary bytes and for arbitrary texts made of the
// same input read as 32-bit units.
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "LinuxTstrings.h"

namespace {

// Well-formed UTF-8 by the table of byte ranges in the Unicode standard
// (chapter 3, "Well-Formed UTF-8 Byte Sequences"): a description independent of
// the decoder's own arithmetic.
size_t wellFormedLength(const std::string& bytes, size_t at) {
    struct Range {
        unsigned char low, high;
    };
    struct Row {
        Range lead;
        Range second;
        size_t length;
    };
    static const Row rows[] = {
        {{0x00, 0x7F}, {0, 0}, 1},       {{0xC2, 0xDF}, {0x80, 0xBF}, 2},
        {{0xE0, 0xE0}, {0xA0, 0xBF}, 3}, {{0xE1, 0xEC}, {0x80, 0xBF}, 3},
        {{0xED, 0xED}, {0x80, 0x9F}, 3}, {{0xEE, 0xEF}, {0x80, 0xBF}, 3},
        {{0xF0, 0xF0}, {0x90, 0xBF}, 4}, {{0xF1, 0xF3}, {0x80, 0xBF}, 4},
        {{0xF4, 0xF4}, {0x80, 0x8F}, 4},
    };
    auto byteAt = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(at);
    for (const Row& row : rows) {
        if (lead < row.lead.low || lead > row.lead.high) {
            continue;
        }
        if (bytes.size() - at < row.length) {
            return 0;
        }
        if (row.length > 1 &&
            (byteAt(at + 1) < row.second.low || byteAt(at + 1) > row.second.high)) {
            return 0;
        }
        for (size_t i = 2; i < row.length; ++i) {
            if (byteAt(at + i) < 0x80 || byteAt(at + i) > 0xBF) {
                return 0;
            }
        }
        return row.length;
    }
    return 0;
}

// The number of code points of well-formed UTF-8, or -1 for malformed input.
long codePointCount(const std::string& bytes) {
    long count = 0;
    for (size_t at = 0; at < bytes.size(); ++count) {
        const size_t length = wellFormedLength(bytes, at);
        if (length == 0) {
            return -1;
        }
        at += length;
    }
    return count;
}

void checkBytes(const std::string& bytes) {
    const WideString text = tstrings::decodeUtf8(bytes);
    const long expectedLength = codePointCount(bytes);
    if (expectedLength < 0) {
        fuzz::check(text.empty(), "malformed UTF-8 decodes to the empty text");
    } else {
        fuzz::check(text.size() == static_cast<size_t>(expectedLength),
                    "well-formed UTF-8 decodes to one unit per code point");
    }
    if (!text.empty() || bytes.empty()) {
        fuzz::check(tstrings::encodeUtf8(text) == bytes, "encode(decode(b)) == b");
    }
    // Command-line arguments and environment texts decode in the locale and go
    // back to the Java launcher library through encodeAnsi: every byte survives.
    fuzz::check(tstrings::encodeAnsi(tstrings::decodeLocale(bytes)) == bytes,
                "encodeAnsi(decodeLocale(b)) == b");
}

bool isScalarValue(wchar_t unit) {
    const auto code = static_cast<std::uint32_t>(unit);
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The input read as 32-bit units: mostly code points (the value modulo the code
// space), and as is when the top bit is set, which gives units beyond U+10FFFF.
WideString textFromUnits(const std::uint8_t* data, size_t size) {
    WideString text;
    for (size_t at = 0; at + 4 <= size; at += 4) {
        std::uint32_t raw;
        std::memcpy(&raw, data + at, 4);
        const std::uint32_t unit = (raw & 0x80000000u) ? raw : raw % 0x110000u;
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

void checkText(const WideString& text) {
    WideString expected = text;
    for (wchar_t& unit : expected) {
        if (!isScalarValue(unit)) {
            unit = static_cast<wchar_t>(0xFFFD);
        }
    }
    const std::string bytes = tstrings::encodeUtf8(text);
    fuzz::check(codePointCount(bytes) == static_cast<long>(text.size()),
                "encoding gives well-formed UTF-8 of one code point per unit");
    fuzz::check(tstrings::decodeUtf8(bytes) == expected,
                "decode(encode(x)) == x, with U+FFFD for surrogates and units beyond U+10FFFF");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    checkBytes(fuzz::bytesOf(data, size));
    checkText(textFromUnits(data, size));
    return 0;
}
