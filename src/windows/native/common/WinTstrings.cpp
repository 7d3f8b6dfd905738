// WinTstrings.cpp - text encodings through the Windows code page conversions
// (only Win32 specific code).
#include "tstrings.h"

#include "ErrorHandling.h"
#include "WinHeaders.h"

namespace tstrings {

namespace {

// Both conversions ask for the size first and then convert into a buffer of
// exactly that size. Input the system refuses converts to the empty text.
// `usedDefault` may be given only with flags that the code page accepts it with
// (not for UTF-8); it tells whether a character became the default character.
std::string toMultiByte(const WideString& text, UINT codePage, DWORD flags = 0,
                        BOOL* usedDefault = nullptr) {
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed < 0) {
        JP_THROW_MESSAGE("Unexpected reply from WideCharToMultiByte()");
    }
    if (needed == 0) {
        return std::string();
    }
    std::string result(static_cast<size_t>(needed), '\0');
    if (WideCharToMultiByte(codePage, flags, text.data(), length, &result[0], needed, nullptr,
                            usedDefault) != needed) {
        JP_THROW_MESSAGE("Unexpected reply from WideCharToMultiByte()");
    }
    return result;
}

WideString fromMultiByte(const std::string& bytes, UINT codePage) {
    const int length = static_cast<int>(bytes.size());
    const int needed =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (needed < 0) {
        JP_THROW_MESSAGE("Unexpected reply from MultiByteToWideChar()");
    }
    if (needed == 0) {
        return WideString();
    }
    WideString result(static_cast<size_t>(needed), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, &result[0],
                            needed) != needed) {
        JP_THROW_MESSAGE("Unexpected reply from MultiByteToWideChar()");
    }
    return result;
}

bool isHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether the text holds a surrogate that is not one half of a pair: UTF-8 has
// no form for it, and the conversion writes U+FFFD in its place.
bool holdsLoneSurrogate(const WideString& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string encodeUtf8(const WideString& text) {
    return toMultiByte(text, CP_UTF8);
}

WideString decodeUtf8(const std::string& bytes) {
    return fromMultiByte(bytes, CP_UTF8);
}

WideString decodeAnsiLeniently(const std::string& bytes) {
    const int length = static_cast<int>(bytes.size());
    // Without MB_ERR_INVALID_CHARS every byte gives a character.
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0) {
        return WideString();
    }
    WideString text(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, &text[0], needed);
    return text;
}

std::string encodeAnsi(const WideString& text) {
    bool lostCharacters = false;
    return encodeAnsi(text, lostCharacters);
}

std::string encodeAnsi(const WideString& text, bool& lostCharacters) {
    lostCharacters = false;
    const UINT codePage = GetACP();
    // UTF-8 holds every character, though not a lone surrogate (which a file
    // name may hold), and the system refuses both the flag and the used-default
    // query for it (a process whose manifest asks for UTF-8).
    if (codePage == CP_UTF8) {
        lostCharacters = holdsLoneSurrogate(text);
        return toMultiByte(text, CP_UTF8);
    }
    // Without the flag the system maps what the code page lacks to look-alikes:
    // a full-width quote or backslash to the ASCII one, "\u03a9" to "O". In a
    // class path or an argument that names another file than the one meant.
    BOOL usedDefault = FALSE;
    std::string result = toMultiByte(text, codePage, WC_NO_BEST_FIT_CHARS, &usedDefault);
    lostCharacters = usedDefault != FALSE;
    return result;
}

} // namespace tstrings
