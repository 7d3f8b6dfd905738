// WinPlatformConventions.cpp - the forms of the launch's texts on Windows: the
// UTF-16 texts of the runtime's environment and what the ANSI code page loses
// (only Win32 specific code).
#include "PlatformConventions.h"

#include <cstring>

#include "MessageText.h"
#include "WinHeaders.h"

namespace PlatformConventions {

WideString lostCharactersAdvice() {
    if (GetACP() == CP_UTF8) {
        return L"it holds a lone UTF-16 surrogate, which UTF-8 cannot hold; the JVM receives "
               L"U+FFFD in its place";
    }
    MessageText text;
    text << L"the ANSI code page (" << GetACP()
         << L") cannot hold some of its characters; the JVM receives the code page's default "
            L"character in their place. The UTF-8 variant of the launcher (applauncher-utf8.exe) "
            L"keeps every character";
    return text.str();
}

namespace {

// Copies UTF-16 units up to the zero unit out of a block that may be unaligned.
std::wstring readUnits(const char* text) {
    std::wstring units;
    for (const char* at = text;; at += sizeof(wchar_t)) {
        wchar_t unit;
        std::memcpy(&unit, at, sizeof(unit));
        if (unit == L'\0') {
            return units;
        }
        units.push_back(unit);
    }
}

} // namespace

std::string encodeEnvironmentText(const WideString& text) {
    std::string bytes(reinterpret_cast<const char*>(text.c_str()),
                      (text.size() + 1) * sizeof(wchar_t));
    return bytes;
}

bool setEnvironmentVariable(const char* name, const char* value) {
    return SetEnvironmentVariableW(readUnits(name).c_str(), readUnits(value).c_str()) != 0;
}

std::string environmentTextAsUtf8(const char* text) {
    return tstrings::encodeUtf8(readUnits(text));
}

} // namespace PlatformConventions
