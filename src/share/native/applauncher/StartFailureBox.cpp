// StartFailureBox.cpp - the words of a failure box and the decision to show one
// after a restarted launcher has ended.
#include "StartFailureBox.h"

#include <algorithm>

#include "FileUtils.h"
#include "PlatformConventions.h"
#include "ProcessorMismatch.h"
#include "StartFailure.h"

namespace StartFailureBox {

namespace {

// Builds the text of a failure box in two parts. The first is a plain sentence chosen by the
// StartFailure nested in the error, followed by the error's message. The second is the captured
// output, which arrives as raw bytes: the launcher's own line is taken off its end, the rest is
// split, decoded and tidied line by line, then shortened to the line budget that the first part
// leaves. After a child has ended, its report supplies the first part; without one, the output and
// exit code decide whether there is a box.
const wchar_t replacement = L'\xFFFD';
// One unit whether wchar_t holds UTF-16 or whole code points, so a cut line needs to give up just
// one place for it.
const wchar_t ellipsis = L'\x2026';
// A tab moves to the next multiple of this many columns.
constexpr size_t tabStop = 4;

// Searching backwards from position 0 can match there only, so a long text is not scanned to its
// end.
bool startsWith(const WideString& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

WideString quoted(const WideString& path) {
    return L"\"" + path + L"\"";
}

WideString foreignRuntimeLine(const WideString& app, const WideString& runtimeDir,
                              const ProcessorMismatch& mismatch) {
    return L"The Java runtime in " + quoted(runtimeDir) + L" is for " + mismatch.library +
           L" processors; this copy of " + app + L" is for " + mismatch.launcher +
           L" processors. Install the " + mismatch.launcher + L" version of " + app +
           L", or put a Java runtime for " + mismatch.launcher + L" into that folder.";
}

// The subject means something different for each kind: a directory for RuntimeMissing, a library
// file for RuntimeUnloadable, the configuration file for ConfigurationUnusable. An error without a
// StartFailure gets the general advice.
WideString headline(const std::optional<StartFailure>& failure, const WideString& app) {
    if (!failure) {
        return app + L" could not start. Reinstalling " + app + L" may help; the details follow.";
    }
    switch (failure->kind) {
    case StartFailure::Kind::RuntimeMissing:
        return app + L" cannot start: its Java runtime is missing from " +
               quoted(failure->subject) + L". Reinstall " + app + L" to restore it.";
    case StartFailure::Kind::RuntimeUnloadable: {
        // The subject here is the library that would not load, so the folder to show the user is
        // derived from its path.
        const WideString runtimeDir = PlatformConventions::runtimeDirectoryOf(failure->subject);
        // Asked first because the advice differs: a runtime for another processor needs another
        // version of the application or another runtime, not a repair of this copy.
        if (const auto mismatch = processorMismatchOf(failure->subject, failure->codes)) {
            return foreignRuntimeLine(app, runtimeDir, *mismatch);
        }
        return app + L" cannot start: the Java runtime in " + quoted(runtimeDir) +
               L" cannot be loaded. Reinstall " + app + L" to repair it.";
    }
    case StartFailure::Kind::ConfigurationUnusable:
        // Whether the file is missing is looked up now, while the text is made; the failure itself
        // does not record it.
        return app + L" cannot start: its configuration file " + quoted(failure->subject) +
               (FileUtils::pathExists(failure->subject) ? L" cannot be read." : L" is missing.") +
               L" Reinstall " + app + L" to restore it.";
    case StartFailure::Kind::JvmRefused:
        // JLI_Launch also fails when the application's main method ends with an
        // exception: the line names both, the Java runtime's words tell which.
        return L"The Java runtime refused to start " + app + L", or " + app +
               L" ended with an error; its words follow. Reinstalling " + app +
               L" may help; if not, tell its makers what follows.";
    case StartFailure::Kind::InstallPathTooLong:
        // Only this kind uses length and limit; they stay 0 in a StartFailure that does not set
        // them.
        return app + L" cannot start: its path is too long (" + std::to_wstring(failure->length) +
               L" characters; Windows starts programs from paths of at most " +
               std::to_wstring(failure->limit) + L"). Move " + app +
               L" into a folder with a shorter path, or install it there.";
    }
    return app + L" could not start.";
}

// The message with the file's name in a system description's "%1", which the
// system's text leaves for the caller to fill.
WideString withInsertsFilled(WideString message, const std::optional<StartFailure>& failure) {
    if (!failure || failure->subject.empty()) {
        return message;
    }
    // Only text from the last system description onwards is changed, so a "%1" earlier in the
    // message, for example in a path, stays as it is.
    const size_t description = message.rfind(L"System error [");
    if (description == WideString::npos) {
        return message;
    }
    // The search goes on behind the inserted name, not inside it: a subject that itself holds "%1"
    // would otherwise be filled again without end.
    for (size_t at = message.find(L"%1", description); at != WideString::npos;
         at = message.find(L"%1", at + failure->subject.size())) {
        message.replace(at, 2, failure->subject);
    }
    return message;
}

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
        // A high surrogate needs a low one right after it; at the end of the text it has no
        // partner. This is also how tidyLine notices that its cut has split a pair.
        return at + 1 >= text.size() || !isLow(static_cast<unsigned long>(text[at + 1]));
    }
    // A low surrogate is judged by the unit before it, so both halves of a whole pair pass and
    // either half alone does not.
    return at == 0 || !isHigh(static_cast<unsigned long>(text[at - 1]));
}

// Tabs expanded, control units and undecodable text replaced, cut at lineLimit.
WideString tidyLine(const WideString& raw) {
    WideString line;
    for (size_t at = 0; at < raw.size(); ++at) {
        const wchar_t unit = raw[at];
        if (unit == L'\t') {
            // The column is counted in the expanded line, not in the raw one: after "ab" a tab
            // adds 2 spaces, after "abcd" it adds 4, so a tab is at least one space wide.
            line.append(tabStop - line.size() % tabStop, L' ');
        } else if (static_cast<unsigned long>(unit) < 0x20 || unit == 0x7F ||
                   isUnpairedSurrogate(raw, at)) {
            line.push_back(replacement);
        } else {
            line.push_back(unit);
        }
    }
    if (line.size() > lineLimit) {
        // One place is kept for the ellipsis, so the result is no longer than lineLimit. The cut
        // comes after tab expansion, since tabs lengthen the line.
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
    // More than half of the high bytes must be zero and fewer than a quarter of the low ones. "E",
    // 0, "r", 0 has 2 units, 2 zero high bytes and no zero low byte, so it passes; text without
    // zero bytes fails, as does a single byte, which makes no unit.
    return units > 0 && zeroHighBytes * 2 > units && zeroLowBytes * 4 < units;
}

WideString decodeUtf16(const std::string& bytes) {
    WideString text;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        // The low byte comes first: 0x41, 0x00 gives 0x0041. Without the casts a byte from 0x80 up
        // would be sign-extended where char is signed and spoil the other half.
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

// `utf16` carries the finding about the previous line in and the finding about this one out, so
// lines must be decoded in order with the same variable. Each line is judged afresh, because the
// output may mix encodings.
WideString decodeLine(std::string bytes, bool& utf16) {
    if (utf16 && !bytes.empty() && bytes[0] == '\0') {
        // The high byte of the previous line's "\n".
        bytes.erase(0, 1);
    }
    utf16 = looksLikeUtf16(bytes);
    if (utf16) {
        // In UTF-16 the CR is two bytes, and both must go to keep the units aligned.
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
    // An empty result for bytes that are not empty is taken as "not UTF-8", and the lenient
    // decoder is tried instead.
    return text.empty() ? tstrings::decodeAnsiLeniently(bytes) : text;
}

bool isAllSpaces(const WideString& line) {
    return std::all_of(line.begin(), line.end(), [](wchar_t unit) { return unit == L' '; });
}

std::vector<WideString> decodedLines(const std::string& captured) {
    std::vector<WideString> lines;
    bool utf16 = false;
    for (size_t start = 0; start < captured.size();) {
        // Without a further "\n" find returns npos, which min turns into the end of the text. A
        // final "\n" adds no empty line: "a\n" gives one line.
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

bool isHeadline(const WideString& line) {
    return startsWith(line, L"Exception in thread ") || startsWith(line, L"Error: ") ||
           startsWith(line, L"Error occurred during ") ||
           startsWith(line, L"# A fatal error has been detected");
}

// A line starts at the text's start, after "\n", or after the "\n" and zero
// byte of UTF-16.
bool startsALine(const std::string& text, size_t at) {
    return at == 0 || text[at - 1] == '\n' ||
           (at >= 2 && text[at - 1] == '\0' && text[at - 2] == '\n');
}

// The captured text without the launcher's own line at its end.
std::string withoutLauncherLine(std::string captured, const std::string& launcherLine) {
    // With an empty line to look for, the loop below would match a bare line end and remove a
    // blank line of the output.
    if (launcherLine.empty()) {
        return captured;
    }
    for (const char* lineEnd : {"\r\n", "\n"}) {
        const std::string line = launcherLine + lineEnd;
        // The line goes only when it is the very last thing captured and starts a line of its own,
        // so a longer line that merely ends in the same words is kept.
        if (captured.size() >= line.size() &&
            captured.compare(captured.size() - line.size(), line.size(), line) == 0 &&
            startsALine(captured, captured.size() - line.size())) {
            captured.resize(captured.size() - line.size());
            break;
        }
    }
    return captured;
}

size_t lineCount(const WideString& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), L'\n')) + 1;
}

} // namespace

WideString applicationName(const WideString& launcherPath) {
    const WideString cfgName = PlatformConventions::cfgFileName(launcherPath);
    const WideString suffix = L".cfg";
    // The size must be greater, not equal, so that a name of just ".cfg" is kept instead of
    // becoming empty.
    if (cfgName.size() > suffix.size() &&
        cfgName.compare(cfgName.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return cfgName.substr(0, cfgName.size() - suffix.size());
    }
    return cfgName.empty() ? WideString(L"The application") : cfgName;
}

WideString launcherPart(const std::exception_ptr& failure, const WideString& message,
                        const WideString& launcherPath) {
    const std::optional<StartFailure> explained = findStartFailure(failure);
    return headline(explained, applicationName(launcherPath)) + L"\n\n" +
           withInsertsFilled(message, explained);
}

// Keeps the end of the output and, if it would be lost, the first headline. `budget` must be at
// least 1 when there are lines to drop, because the ellipsis takes one; compose passes 3 or more.
// The launcher's line is removed before decoding, as it is compared byte for byte.
std::vector<WideString> jvmLines(const std::string& captured, const std::string& launcherLine,
                                 size_t budget) {
    std::vector<WideString> lines = decodedLines(withoutLauncherLine(captured, launcherLine));
    if (lines.size() <= budget) {
        return lines;
    }
    std::vector<WideString> shown;
    // With 20 lines and a budget of 10 the tail starts at index 12. A headline at index 3 is shown
    // first, then the ellipsis and the last 8 lines; one at index 15 is in the tail already, so
    // the ellipsis is followed by the last 9.
    const size_t tailStart = lines.size() - (budget > 2 ? budget - 2 : 0);
    const auto headlineAt = std::find_if(lines.begin(), lines.end(), isHeadline);
    if (budget > 2 && headlineAt != lines.end() &&
        static_cast<size_t>(headlineAt - lines.begin()) < tailStart) {
        shown.push_back(*headlineAt);
    }
    shown.push_back(WideString(1, ellipsis));
    const size_t tailSize = budget - shown.size();
    shown.insert(shown.end(), lines.end() - static_cast<std::ptrdiff_t>(tailSize), lines.end());
    return shown;
}

WideString compose(const WideString& launcherPart, const std::string& captured,
                   const std::string& launcherLine) {
    // The extra line is the blank one between the two parts. A long first part still leaves 3
    // lines for the output, even if the whole then exceeds textLineLimit.
    const size_t used = lineCount(launcherPart) + 1;
    const size_t budget = used + 3 < textLineLimit ? textLineLimit - used : 3;
    WideString text = launcherPart;
    const std::vector<WideString> lines = jvmLines(captured, launcherLine, budget);
    if (!lines.empty()) {
        text += L"\n";
    }
    for (const WideString& line : lines) {
        text += L"\n" + line;
    }
    return text;
}

// Narrower than isHeadline on purpose of the caller: an uncaught Java exception or an "Error: "
// line does not count, so without a report it brings up no box.
bool jvmEndedItsStartUp(const std::string& captured) {
    for (const WideString& line : decodedLines(captured)) {
        if (startsWith(line, L"Error occurred during initialization of VM") ||
            startsWith(line,
                       L"# A fatal error has been detected by the Java Runtime Environment")) {
            return true;
        }
    }
    return false;
}

std::optional<WideString> boxAfterChild(const std::optional<ChildReport>& report,
                                        const std::string* captured, int exitCode,
                                        const WideString& launcherPath) {
    const std::string noOutput;
    // Both choices are strings that outlive this reference, so the captured text is not copied. A
    // null `captured` counts as no output.
    const std::string& output = captured ? *captured : noOutput;
    // A report is enough for a box, whatever the exit code; its line is passed on so that the
    // output does not repeat it.
    if (report) {
        return compose(report->launcherPart, output, report->standardErrorLine);
    }
    if (exitCode != 0 && jvmEndedItsStartUp(output)) {
        const WideString app = applicationName(launcherPath);
        return compose(L"The Java runtime ended " + app +
                           L" while it was starting; its words follow. Check the Java options "
                           L"of " +
                           app + L", or reinstall it.",
                       output, std::string());
    }
    return std::nullopt;
}

} // namespace StartFailureBox
