// MessageText.cpp - the number and pointer forms of composed messages.
#include "MessageText.h"

#include <cstdint>
#include <iterator>

MessageText& MessageText::appendNarrow(std::string_view piece) {
    const size_t start = text.size();
    text.resize(start + piece.size());
    for (size_t i = 0; i != piece.size(); ++i) {
        text[start + i] = static_cast<wchar_t>(static_cast<unsigned char>(piece[i]));
    }
    return *this;
}

void MessageText::appendUnsigned(unsigned long long number) {
    wchar_t digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count != 0) {
        text += digits[--count];
    }
}

MessageText& MessageText::operator<<(ZeroPadded number) {
    unsigned digits = 1;
    for (unsigned long long rest = number.value / 10; rest != 0; rest /= 10) {
        ++digits;
    }
    if (number.width > digits) {
        text.append(number.width - digits, L'0');
    }
    appendUnsigned(number.value);
    return *this;
}

void MessageText::appendSigned(long long number) {
    if (number >= 0) {
        appendUnsigned(static_cast<unsigned long long>(number));
        return;
    }
    text += L'-';
    // Negated as unsigned, so that the most negative value has its magnitude too.
    appendUnsigned(0ull - static_cast<unsigned long long>(number));
}

#if defined(_LIBCPP_VERSION)
// LLVM's stream prints a pointer with the C library's "%p", which the MinGW C
// library (the only one that this library is built with here) writes as all the
// hexadecimal digits of the pointer's width, lower case, without a prefix.
void MessageText::appendAddress(const void* address) {
    auto value = reinterpret_cast<std::uintptr_t>(address);
    wchar_t digits[2 * sizeof(value)];
    for (size_t i = std::size(digits); i-- > 0;) {
        digits[i] = L"0123456789abcdef"[value & 0xf];
        value >>= 4;
    }
    text.append(digits, std::size(digits));
}
#else
// GCC's stream prints a pointer as a hexadecimal number with its base shown:
// "0x" and lower-case digits, and a null pointer as "0" (the base is shown only
// for values other than zero).
void MessageText::appendAddress(const void* address) {
    auto value = reinterpret_cast<std::uintptr_t>(address);
    if (value == 0) {
        text += L'0';
        return;
    }
    wchar_t digits[2 * sizeof(value)];
    size_t count = 0;
    while (value != 0) {
        digits[count++] = L"0123456789abcdef"[value & 0xf];
        value >>= 4;
    }
    text += L"0x";
    while (count != 0) {
        text += digits[--count];
    }
}
#endif
