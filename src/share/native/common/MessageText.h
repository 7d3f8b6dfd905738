// MessageText.h - the wide text that records and error messages are composed in
// with `<<`, without a text stream.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "tstrings.h"

// Appends texts and numbers as a wide text stream in its default format writes
// them: integers in decimal with a leading "-" when negative (signed and unsigned
// char among them), bool as "1" or "0",
// a character as itself, a pointer as the C++ library's stream prints one. Narrow
// text is widened byte by byte (each byte becomes the unit of the same value),
// which is exact for the ASCII literals messages are made of. A stream sets up a
// locale and its facets for every message and pulls the whole stream library into
// the executable; this is a text that grows.
// An unsigned number written with at least `width` digits, zeros before it, as
// printf's "%0<width>u" writes it.
struct ZeroPadded {
    unsigned long long value;
    unsigned width;
};

class MessageText {
public:
    MessageText() { text.reserve(initialCapacity); }

    MessageText& operator<<(const wchar_t* piece) {
        if (piece) {
            text += piece;
        }
        return *this;
    }
    MessageText& operator<<(const WideString& piece) {
        text += piece;
        return *this;
    }
    MessageText& operator<<(std::wstring_view piece) {
        text += piece;
        return *this;
    }
    MessageText& operator<<(wchar_t unit) {
        text += unit;
        return *this;
    }
    MessageText& operator<<(const char* piece) {
        return piece ? appendNarrow(std::string_view(piece)) : *this;
    }
    MessageText& operator<<(const std::string& piece) { return appendNarrow(piece); }
    MessageText& operator<<(std::string_view piece) { return appendNarrow(piece); }
    MessageText& operator<<(char byte) { return appendNarrow(std::string_view(&byte, 1)); }
    MessageText& operator<<(bool value) {
        text += value ? L'1' : L'0';
        return *this;
    }
    MessageText& operator<<(const void* address) {
        appendAddress(address);
        return *this;
    }
    MessageText& operator<<(ZeroPadded number);

    // Every integer type but char, wchar_t and bool; a wide stream takes signed
    // and unsigned char as numbers as well. Unscoped enumerations come out as the
    // integers they promote to.
    template <class Number, std::enable_if_t<std::is_integral_v<Number>, int> = 0>
    MessageText& operator<<(Number number) {
        if constexpr (std::is_signed_v<Number>) {
            appendSigned(static_cast<long long>(number));
        } else {
            appendUnsigned(static_cast<unsigned long long>(number));
        }
        return *this;
    }
    template <class Enum,
              std::enable_if_t<std::is_enum_v<Enum> && std::is_convertible_v<Enum, int>, int> = 0>
    MessageText& operator<<(Enum value) {
        return *this << +value;
    }

    const WideString& str() const { return text; }
    std::wstring_view view() const { return text; }
    // Hands the text over; this one is left empty.
    WideString take() { return std::move(text); }

private:
    // Most messages are shorter: they are composed without a second allocation.
    static constexpr size_t initialCapacity = 120;

    MessageText& appendNarrow(std::string_view piece);
    void appendSigned(long long number);
    void appendUnsigned(unsigned long long number);
    void appendAddress(const void* address);

    WideString text;
};
