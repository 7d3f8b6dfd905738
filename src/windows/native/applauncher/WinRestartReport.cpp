// WinRestartReport.cpp - the report of a restarted launcher in a section of
// shared memory (only Win32 specific code).
#include "WinRestartReport.h"

#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

#include "ErrorHandling.h"
#include "Log.h"
#include "WinCapturedText.h"

const wchar_t* const FailureReport::variable = L"TARVIK_LAUNCHER_FAILURE_REPORT";

namespace {

// The header that makes a report: written last, so that a report cut short by
// the child's end is no report. The texts follow it in the order of the sizes.
struct Header {
    char magic[8];
    std::uint32_t state;
    std::int32_t kind;
    std::uint64_t length;
    std::uint64_t limit;
    std::uint32_t codeCount;
    std::uint32_t subjectBytes;
    std::uint32_t contextBytes;
    std::uint32_t messageBytes;
    std::uint32_t lineBytes;
};
const char reportMagic[8] = {'T', 'V', 'K', 'F', 'A', 'I', 'L', '2'};
constexpr std::int32_t noKind = -1;
constexpr std::int32_t lastKind = static_cast<std::int32_t>(StartFailure::Kind::JvmCrashed);
// The mark of a shown window lies in the section's last bytes, apart from the
// report: the thread that sets it never meets the one that writes a report.
constexpr size_t windowMarkBytes = 4;
const char windowMark[windowMarkBytes] = {'W', 'I', 'N', 'D'};
constexpr size_t reportRoom = FailureReport::size - windowMarkBytes;
// A path is at most this long on Windows.
constexpr size_t pathLimit = 32767;
// The most codes a failure carries that the waiting launcher takes.
constexpr std::uint32_t codeLimit = 16;

// The report's section, mapped for as long as the object lives.
class MappedView {
public:
    explicit MappedView(HANDLE section)
        : view(MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, FailureReport::size)) {}

    char* bytes() const { return static_cast<char*>(view.get()); }

private:
    ScopedMappedView view;
};

WideString handleNumber(HANDLE handle) {
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

// UTF-8 cut to at most `room` bytes at a character's start.
std::string cutToRoom(std::string text, size_t room) {
    if (text.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        text.resize(cut);
    }
    return text;
}

// A path or name that the child handed over: one line of it, as the Java
// runtime's lines are decoded, no longer than a path can be.
WideString pathText(const std::string& bytes) {
    const std::vector<WideString> lines = CapturedText::lines(bytes);
    WideString text = lines.empty() ? WideString() : lines.front();
    if (text.size() > pathLimit) {
        text.resize(pathLimit);
    }
    return text;
}

bool fits(const Header& header) {
    const std::uint64_t room = reportRoom - sizeof(Header);
    const std::uint64_t used = std::uint64_t{header.codeCount} * sizeof(std::uint32_t) +
                               header.subjectBytes + header.contextBytes + header.messageBytes +
                               header.lineBytes;
    return header.codeCount <= codeLimit && used <= room && header.kind >= noKind &&
           header.kind <= lastKind && header.state <= 1;
}

} // namespace

std::unique_ptr<FailureReport> FailureReport::create() {
    try {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        ScopedHandle section(CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE,
                                                0, size, nullptr));
        if (!section) {
            JP_THROW_SYS_CALL_FAILED(CreateFileMapping);
        }
        if (!SetEnvironmentVariableW(variable, handleNumber(section.get()).c_str())) {
            JP_THROW_SYS_CALL_FAILED_ARGS(SetEnvironmentVariable, variable);
        }
        LOG_TRACE(L"Failure report of the restarted launcher in section "
                  << handleNumber(section.get()));
        return std::unique_ptr<FailureReport>(new FailureReport(std::move(section)));
    } catch (const std::runtime_error& error) {
        LOG_WARNING(L"The restarted launcher shows its own failures: "
                    << tstrings::decodeUtf8(error.what()));
    }
    return nullptr;
}

void FailureReport::childStarted() {
    SetEnvironmentVariableW(variable, nullptr);
    // The child holds its own handle now; no other process may get one.
    SetHandleInformation(section.get(), HANDLE_FLAG_INHERIT, 0);
}

std::optional<StartFailureBox::ChildReport> FailureReport::read() const {
    const MappedView view(section.get());
    if (!view.bytes()) {
        return std::nullopt;
    }
    Header header;
    std::memcpy(&header, view.bytes(), sizeof(header));
    if (std::memcmp(header.magic, reportMagic, sizeof(reportMagic)) != 0 || !fits(header)) {
        return std::nullopt;
    }
    StartFailureBox::ChildReport report;
    report.state = header.state == 0 ? StartFailureBox::ChildReport::State::StartingJvm
                                     : StartFailureBox::ChildReport::State::Failed;
    const char* at = view.bytes() + sizeof(Header);
    const auto take = [&at](std::uint32_t bytes) {
        std::string text(at, bytes);
        at += bytes;
        return text;
    };
    std::vector<SysError::ErrorCode> codes(header.codeCount);
    std::memcpy(codes.data(), at, codes.size() * sizeof(std::uint32_t));
    at += codes.size() * sizeof(std::uint32_t);
    const WideString subject = pathText(take(header.subjectBytes));
    const WideString context = pathText(take(header.contextBytes));
    report.message = CapturedText::boundedText(take(header.messageBytes), messageLineLimit);
    report.standardErrorLine = take(header.lineBytes);
    if (header.kind != noKind) {
        StartFailure failure{static_cast<StartFailure::Kind>(header.kind), subject, codes};
        failure.length = static_cast<size_t>(header.length);
        failure.limit = static_cast<size_t>(header.limit);
        failure.context = context;
        report.failure = failure;
    }
    return report;
}

WideString FailureReport::takeVariable() {
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(variable, value, 32);
    if (length == 0) {
        return WideString();
    }
    // Taken out at once: the Java application and what it starts never see it.
    SetEnvironmentVariableW(variable, nullptr);
    // Too long for any handle number: no channel.
    return length < 32 ? WideString(value) : WideString(L"-");
}

std::optional<std::uintptr_t> FailureReport::handleNumberOf(const WideString& value) {
    if (value.empty() || value.size() > 20 || value[0] == L'0') {
        return std::nullopt;
    }
    std::uintptr_t number = 0;
    for (const wchar_t digit : value) {
        if (digit < L'0' || digit > L'9') {
            return std::nullopt;
        }
        const std::uintptr_t next = static_cast<std::uintptr_t>(digit - L'0');
        if (number > (std::numeric_limits<std::uintptr_t>::max() - next) / 10) {
            return std::nullopt;
        }
        number = number * 10 + next;
    }
    return number;
}

std::unique_ptr<FailureReport> FailureReport::open(const WideString& value) {
    const std::optional<std::uintptr_t> number = handleNumberOf(value);
    if (!number) {
        return nullptr;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(*number);
    // A number that names no section of this size is no channel; the handle is
    // then not ours to close.
    {
        const MappedView view(handle);
        MEMORY_BASIC_INFORMATION region{};
        if (!view.bytes() || VirtualQuery(view.bytes(), &region, sizeof(region)) == 0 ||
            region.RegionSize < size) {
            return nullptr;
        }
    }
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    return std::unique_ptr<FailureReport>(new FailureReport(ScopedHandle(handle)));
}

bool FailureReport::write(const StartFailureBox::ChildReport& report) const {
    const MappedView view(section.get());
    if (!view.bytes()) {
        return false;
    }
    Header header{};
    std::memcpy(header.magic, reportMagic, sizeof(reportMagic));
    header.state = report.state == StartFailureBox::ChildReport::State::StartingJvm ? 0 : 1;
    header.kind = report.failure ? static_cast<std::int32_t>(report.failure->kind) : noKind;
    std::vector<SysError::ErrorCode> codes;
    std::string subject;
    std::string context;
    if (report.failure) {
        header.length = report.failure->length;
        header.limit = report.failure->limit;
        codes = report.failure->codes;
        if (codes.size() > codeLimit) {
            codes.resize(codeLimit);
        }
        subject = tstrings::encodeUtf8(report.failure->subject);
        context = tstrings::encodeUtf8(report.failure->context);
    }
    size_t room = reportRoom - sizeof(Header) - codes.size() * sizeof(std::uint32_t);
    subject = cutToRoom(subject, room);
    room -= subject.size();
    context = cutToRoom(context, room);
    room -= context.size();
    const std::string message = cutToRoom(tstrings::encodeUtf8(report.message), room);
    room -= message.size();
    // Without the whole line the waiting launcher cannot take it off the output.
    const std::string line =
        report.standardErrorLine.size() <= room ? report.standardErrorLine : std::string();
    header.codeCount = static_cast<std::uint32_t>(codes.size());
    header.subjectBytes = static_cast<std::uint32_t>(subject.size());
    header.contextBytes = static_cast<std::uint32_t>(context.size());
    header.messageBytes = static_cast<std::uint32_t>(message.size());
    header.lineBytes = static_cast<std::uint32_t>(line.size());
    char* at = view.bytes() + sizeof(Header);
    std::memcpy(at, codes.data(), codes.size() * sizeof(std::uint32_t));
    at += codes.size() * sizeof(std::uint32_t);
    const std::string* const texts[] = {&subject, &context, &message, &line};
    for (const std::string* text : texts) {
        std::memcpy(at, text->data(), text->size());
        at += text->size();
    }
    std::memcpy(view.bytes(), &header, sizeof(header));
    return true;
}

void FailureReport::markWindowShown() const {
    const MappedView view(section.get());
    if (view.bytes()) {
        std::memcpy(view.bytes() + reportRoom, windowMark, windowMarkBytes);
    }
}

bool FailureReport::windowShown() const {
    const MappedView view(section.get());
    return view.bytes() && std::memcmp(view.bytes() + reportRoom, windowMark, windowMarkBytes) == 0;
}
