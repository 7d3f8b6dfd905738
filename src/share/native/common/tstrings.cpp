// tstrings.cpp - the portable text operations; the encodings are per platform.
#include "tstrings.h"

#include <cstdarg>
#include <cwchar>
#include <stdexcept>

namespace tstrings {

namespace {

constexpr size_t formatGrowth = 256;

// Works by arithmetic on the unit alone, so the result does not change with the process locale; a
// letter such as U+00C4 stays as it is.
wchar_t lowerUnit(wchar_t unit) {
    return unit >= L'A' && unit <= L'Z' ? unit - L'A' + L'a' : unit;
}

} // namespace

WideString formatText(const wchar_t* format, ...) {
    if (!format) {
        throw std::invalid_argument("Destination buffer can't be NULL");
    }
    WideString result;
    for (;;) {
        // The size includes the terminator: 255 units fit in the first pass, 256 need a second one
        // with 512.
        result.resize(result.size() + formatGrowth, L'\0');
        va_list args;
        // Started anew in each pass, because vswprintf leaves the argument list unusable for
        // another read.
        va_start(args, format);
        const int written = std::vswprintf(&result[0], result.size(), format, args);
        va_end(args);
        // A C library reports truncation as a negative count; a count that does
        // not leave room for the terminator means the same.
        if (written >= 0 && static_cast<size_t>(written) < result.size()) {
            result.resize(static_cast<size_t>(written));
            return result;
        }
    }
}

StringArray splitOn(const WideString& text, const WideString& delimiter) {
    StringArray pieces;
    if (text.empty() || delimiter.empty()) {
        return pieces;
    }
    size_t start = 0;
    for (size_t found = text.find(delimiter); found != WideString::npos;
         found = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    // The rest after the last delimiter is a piece even when empty: "a,,b" split at "," gives "a",
    // "" and "b", and "a," gives "a" and "".
    pieces.push_back(text.substr(start));
    return pieces;
}

WideString lowerCase(const WideString& text) {
    WideString result(text);
    for (wchar_t& unit : result) {
        unit = lowerUnit(unit);
    }
    return result;
}

bool equalsText(std::wstring_view a, std::wstring_view b, Comparison mode) {
    if (mode != NO_CASE) {
        return a == b;
    }
    // Lower-casing maps one unit to one unit, so texts of different sizes cannot match; the loop
    // also relies on this to index both by one size.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i != a.size(); ++i) {
        if (lowerUnit(a[i]) != lowerUnit(b[i])) {
            return false;
        }
    }
    return true;
}

bool hasPrefix(std::wstring_view text, std::wstring_view prefix, Comparison mode) {
    if (text.size() < prefix.size()) {
        return false;
    }
    return equalsText(text.substr(0, prefix.size()), prefix, mode);
}

bool lessIgnoringCase(std::wstring_view a, std::wstring_view b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i != common; ++i) {
        // Compare as unsigned units so that the order does not depend on the
        // signedness of wchar_t.
        const auto left = static_cast<unsigned long>(lowerUnit(a[i]));
        const auto right = static_cast<unsigned long>(lowerUnit(b[i]));
        if (left != right) {
            return left < right;
        }
    }
    // With an equal common part the shorter text comes first, "ab" before "ABC"; equal sizes give
    // false, as a strict ordering requires.
    return a.size() < b.size();
}

WideString widen(const std::string& bytes) {
    WideString result;
    result.reserve(bytes.size());
    for (const char byte : bytes) {
        // Without the step through unsigned char, a signed char of 0xE9 would be sign-extended
        // instead of becoming 0x00E9.
        result.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    }
    return result;
}

} // namespace tstrings
