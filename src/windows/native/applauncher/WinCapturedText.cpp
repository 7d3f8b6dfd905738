// WinCapturedText.cpp - a restarted launcher's output and report as lines for a box.
#include "WinCapturedText.h"

#include <algorithm>

namespace CapturedText {

namespace {

const wchar_t replacement = L'\xFFFD';
const wchar_t ellipsis = L'\x2026';
// A tab moves to the next multiple of this many columns.
constexpr size_t tabStop = 4;

bool isUnpairedSurrogate(const WideString& text, size_t at) {
    const unsigned long unit = static_cast<unsigned long>(text[at]);
    if (unit < 0xD800 || unit > 0xDFFF) {
        return false;
    }
    // Where wchar_t holds a whole code point, a surrogate is never one.
    if (sizeof(wchar_t) > 2) {
        return true;
    }
    const auto isHigh = [](unsigned long u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isLow = [](unsigned long u) { return u >= 0xDC00 && u <= 0xDFFF; };
    if (isHigh(unit)) {
        return at + 1 >= text.size() || !isLow(static_cast<unsigned long>(text[at + 1]));
    }
    return at == 0 || !isHigh(static_cast<unsigned long>(text[at - 1]));
}

// Tabs expanded, control units and undecodable text replaced, cut at lineLimit.
WideString tidyLine(const WideString& raw) {
    WideString line;
    for (size_t at = 0; at < raw.size(); ++at) {
        const wchar_t unit = raw[at];
        if (unit == L'\t') {
            line.append(tabStop - line.size() % tabStop, L' ');
        } else if (static_cast<unsigned long>(unit) < 0x20 || unit == 0x7F ||
                   isUnpairedSurrogate(raw, at)) {
            line.push_back(replacement);
        } else {
            line.push_back(unit);
        }
    }
    if (line.size() > lineLimit) {
        line.resize(lineLimit - 1);
        // Not half a character: where wchar_t is UTF-16, a pair stays whole.
        if (isUnpairedSurrogate(line, line.size() - 1)) {
            line.pop_back();
        }
        line.push_back(ellipsis);
    }
    while (!line.empty() && line.back() == L' ') {
        line.pop_back();
    }
    return line;
}

// UTF-16 (little endian, as Windows tools write it) shows as every other byte
// zero; a line split at its "\n" still starts with that unit's zero byte.
bool looksLikeUtf16(const std::string& bytes) {
    const size_t units = bytes.size() / 2;
    size_t zeroHighBytes = 0;
    size_t zeroLowBytes = 0;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        zeroLowBytes += bytes[at] == '\0' ? 1 : 0;
        zeroHighBytes += bytes[at + 1] == '\0' ? 1 : 0;
    }
    return units > 0 && zeroHighBytes * 2 > units && zeroLowBytes * 4 < units;
}

WideString decodeUtf16(const std::string& bytes) {
    WideString text;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const unsigned unit = static_cast<unsigned char>(bytes[at]) |
                              (static_cast<unsigned char>(bytes[at + 1]) << 8);
        // Where wchar_t holds code points the pairs would need joining; a box on
        // such a platform is not shown anyway, so they are only replaced there.
        text.push_back(sizeof(wchar_t) == 2 || unit < 0xD800 || unit > 0xDFFF
                           ? static_cast<wchar_t>(unit)
                           : replacement);
    }
    return text;
}

WideString decodeLine(std::string bytes, bool& utf16) {
    if (utf16 && !bytes.empty() && bytes[0] == '\0') {
        // The high byte of the previous line's "\n".
        bytes.erase(0, 1);
    }
    utf16 = looksLikeUtf16(bytes);
    if (utf16) {
        if (bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' && bytes.back() == '\0') {
            bytes.resize(bytes.size() - 2);
        }
        return decodeUtf16(bytes);
    }
    if (!bytes.empty() && bytes.back() == '\r') {
        bytes.pop_back();
    }
    if (bytes.empty()) {
        return WideString();
    }
    const WideString text = tstrings::decodeUtf8(bytes);
    return text.empty() ? tstrings::decodeAnsiLeniently(bytes) : text;
}

bool isAllSpaces(const WideString& line) {
    return std::all_of(line.begin(), line.end(), [](wchar_t unit) { return unit == L' '; });
}

// A line starts at the text's start, after "\n", or after the "\n" and zero
// byte of UTF-16.
bool startsALine(const std::string& text, size_t at) {
    return at == 0 || text[at - 1] == '\n' ||
           (at >= 2 && text[at - 1] == '\0' && text[at - 2] == '\n');
}

} // namespace

std::vector<WideString> lines(const std::string& captured) {
    std::vector<WideString> lines;
    bool utf16 = false;
    for (size_t start = 0; start < captured.size();) {
        const size_t end = std::min(captured.find('\n', start), captured.size());
        lines.push_back(tidyLine(decodeLine(captured.substr(start, end - start), utf16)));
        start = end + 1;
    }
    while (!lines.empty() && isAllSpaces(lines.back())) {
        lines.pop_back();
    }
    const auto firstText = std::find_if_not(lines.begin(), lines.end(), isAllSpaces);
    lines.erase(lines.begin(), firstText);
    return lines;
}

std::string withoutLastLine(std::string captured, const std::string& launcherLine) {
    if (launcherLine.empty()) {
        return captured;
    }
    for (const char* lineEnd : {"\r\n", "\n"}) {
        const std::string line = launcherLine + lineEnd;
        if (captured.size() >= line.size() &&
            captured.compare(captured.size() - line.size(), line.size(), line) == 0 &&
            startsALine(captured, captured.size() - line.size())) {
            captured.resize(captured.size() - line.size());
            break;
        }
    }
    return captured;
}

std::vector<WideString> fitted(const std::vector<WideString>& lines, size_t budget,
                               bool (*isHeadline)(const WideString& line)) {
    if (lines.size() <= budget) {
        return lines;
    }
    std::vector<WideString> shown;
    const size_t tailStart = lines.size() - (budget > 2 ? budget - 2 : 0);
    const auto headlineAt = std::find_if(lines.begin(), lines.end(), isHeadline);
    if (budget > 2 && headlineAt != lines.end() &&
        static_cast<size_t>(headlineAt - lines.begin()) < tailStart) {
        shown.push_back(*headlineAt);
    }
    shown.push_back(WideString(1, ellipsis));
    const size_t tailSize = budget > shown.size() ? budget - shown.size() : 0;
    shown.insert(shown.end(), lines.end() - static_cast<std::ptrdiff_t>(tailSize), lines.end());
    return shown;
}

WideString boundedText(const std::string& bytes, size_t maxLines) {
    std::vector<WideString> all = lines(bytes);
    if (all.size() > maxLines && maxLines > 0) {
        all.resize(maxLines - 1);
        all.push_back(WideString(1, ellipsis));
    }
    WideString text;
    for (const WideString& line : all) {
        text += (text.empty() ? L"" : L"\n") + line;
    }
    return text;
}

} // namespace CapturedText
