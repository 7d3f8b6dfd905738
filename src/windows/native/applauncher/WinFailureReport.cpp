// WinFailureReport.cpp - the failure report of a restarted launcher in a section
// of shared memory (only Win32 specific code).
#include "WinFailureReport.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "ErrorHandling.h"
#include "Log.h"

const wchar_t* const FailureReport::variable = L"TARVIK_LAUNCHER_FAILURE_REPORT";

namespace {

// The header that makes a report: written last, so that a report cut short by
// the child's end is no report.
struct Header {
    char magic[8];
    std::uint32_t launcherPartBytes;
    std::uint32_t lineBytes;
};
const char reportMagic[8] = {'T', 'V', 'K', 'F', 'A', 'I', 'L', '1'};

class MappedView {
public:
    explicit MappedView(HANDLE section)
        : view(MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, FailureReport::size)) {}
    ~MappedView() {
        if (view) {
            UnmapViewOfFile(view);
        }
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    char* bytes() const { return static_cast<char*>(view); }

private:
    void* view;
};

WideString handleNumber(HANDLE handle) {
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

} // namespace

std::unique_ptr<FailureReport> FailureReport::create() {
    try {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        ScopedHandle section(CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE,
                                                0, size, nullptr));
        if (!section) {
            JP_THROW_SYS_ERROR(CreateFileMappingW, L"CreateFileMapping() failed");
        }
        if (!SetEnvironmentVariableW(variable, handleNumber(section.get()).c_str())) {
            JP_THROW_SYS_ERROR(SetEnvironmentVariableW,
                               L"SetEnvironmentVariable(" << variable << L") failed");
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
    if (std::memcmp(header.magic, reportMagic, sizeof(reportMagic)) != 0 ||
        header.launcherPartBytes > size - sizeof(Header) ||
        header.lineBytes > size - sizeof(Header) - header.launcherPartBytes) {
        return std::nullopt;
    }
    const char* const data = view.bytes() + sizeof(Header);
    return StartFailureBox::ChildReport{
        tstrings::decodeUtf8(std::string(data, header.launcherPartBytes)),
        std::string(data + header.launcherPartBytes, header.lineBytes)};
}

std::unique_ptr<FailureReport> FailureReport::takeInherited() {
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(variable, value, 32);
    if (length == 0) {
        return nullptr;
    }
    // Taken out at once: the Java application and what it starts never see it.
    SetEnvironmentVariableW(variable, nullptr);
    if (length >= 32) {
        return nullptr;
    }
    wchar_t* end = nullptr;
    const unsigned long long number = std::wcstoull(value, &end, 10);
    if (end == value || *end != L'\0' || number == 0) {
        return nullptr;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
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
    const size_t room = size - sizeof(Header);
    std::string launcherPart = tstrings::encodeUtf8(report.launcherPart);
    if (launcherPart.size() > room) {
        // Cut at a character's start.
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(launcherPart[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        launcherPart.resize(cut);
    }
    // Without the whole line the waiting launcher cannot take it off the output.
    const std::string line = report.standardErrorLine.size() <= room - launcherPart.size()
                                 ? report.standardErrorLine
                                 : std::string();
    char* const data = view.bytes() + sizeof(Header);
    std::memcpy(data, launcherPart.data(), launcherPart.size());
    std::memcpy(data + launcherPart.size(), line.data(), line.size());
    Header header;
    std::memcpy(header.magic, reportMagic, sizeof(reportMagic));
    header.launcherPartBytes = static_cast<std::uint32_t>(launcherPart.size());
    header.lineBytes = static_cast<std::uint32_t>(line.size());
    std::memcpy(view.bytes(), &header, sizeof(header));
    return true;
}
