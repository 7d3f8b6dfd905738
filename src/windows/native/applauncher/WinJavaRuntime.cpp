// WinJavaRuntime.cpp - the Windows Java runtime image and the environment form of
// its launch data (only Win32 specific code).
#include "JavaRuntime.h"

#include <cstring>

#include "WinHeaders.h"

namespace JavaRuntime {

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

const StringArray& launcherLibraryCandidates() {
    static const StringArray candidates{L"bin\\jli.dll"};
    return candidates;
}

const WideString& serverJvmLibrary() {
    static const WideString path(L"bin\\server\\jvm.dll");
    return path;
}

const WideString& splashScreenLibrary() {
    static const WideString path(L"bin\\splashscreen.dll");
    return path;
}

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

tstrings::Comparison fileNameComparison() {
    return tstrings::NO_CASE;
}

} // namespace JavaRuntime
