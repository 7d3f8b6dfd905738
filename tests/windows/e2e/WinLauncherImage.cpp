// WinLauncherImage.cpp - application images and the stand-in's report for the
// end-to-end tests (only Win32 specific code).
#include "WinLauncherImage.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "WinHeaders.h"

namespace e2e {

namespace {

std::string convert(UINT codePage, const std::wstring& text, DWORD flags = 0) {
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), size, &bytes[0], needed, nullptr, nullptr);
    return bytes;
}

[[noreturn]] void fail(const std::wstring& what) {
    throw std::runtime_error(toUtf8(what) + " failed, error " + std::to_string(GetLastError()));
}

// Works depth first, because RemoveDirectoryW takes an empty directory only. What cannot be
// deleted stays behind without an error: this runs in a destructor, which must not throw.
void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(extendedPath(path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // Every listing holds these two; following them would recurse into the same directory
            // or climb out of the tree.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                DeleteFileW(extendedPath(child).c_str());
            }
        } while (FindNextFileW(search, &entry));
        // The open search holds a handle on the directory, so it is closed before the directory is
        // removed.
        FindClose(search);
    }
    RemoveDirectoryW(extendedPath(path).c_str());
}

// Takes lower case digits only: 'b' gives 11, while 'B' throws.
unsigned char hexDigit(char digit) {
    if (digit >= '0' && digit <= '9') {
        return static_cast<unsigned char>(digit - '0');
    }
    if (digit >= 'a' && digit <= 'f') {
        return static_cast<unsigned char>(digit - 'a' + 10);
    }
    throw std::runtime_error(std::string("not a hex digit: ") + digit);
}

const char* launcherOf(LauncherVariant variant) {
    switch (variant) {
    case LauncherVariant::Utf8:
        return LAUNCHER_E2E_UTF8_LAUNCHER;
    case LauncherVariant::Console:
        return LAUNCHER_E2E_CONSOLE_LAUNCHER;
    case LauncherVariant::ConsoleUtf8:
        return LAUNCHER_E2E_CONSOLE_UTF8_LAUNCHER;
    // Default leaves the switch, so that the return below also serves a value outside the
    // enumeration.
    case LauncherVariant::Default:
        break;
    }
    return LAUNCHER_E2E_LAUNCHER;
}

} // namespace

// Passing the length rather than -1 keeps a terminating null out of the count. A length of 0 is an
// error to MultiByteToWideChar, hence the early return for empty text.
std::wstring fromUtf8(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], needed);
    return wide;
}

std::string toUtf8(const std::wstring& text) {
    return convert(CP_UTF8, text);
}

std::string toAnsi(const std::wstring& text) {
    return convert(CP_ACP, text, WC_NO_BEST_FIT_CHARS);
}

// The "\\?\" form switches off the usual change of "/" to "\", so it is done here before the path
// reaches copyFile.
std::wstring buildPath(const char* path) {
    std::wstring text = fromUtf8(path);
    for (wchar_t& unit : text) {
        if (unit == L'/') {
            unit = L'\\';
        }
    }
    return text;
}

std::wstring asciiUpperCase(const std::wstring& text) {
    std::wstring result = text;
    for (wchar_t& unit : result) {
        if (unit >= L'a' && unit <= L'z') {
            unit = static_cast<wchar_t>(unit - L'a' + L'A');
        }
    }
    return result;
}

// "C:\x\y" gives "C:\x", then "C:", then an empty string; makeDirectories stops its recursion at
// either of the last two.
std::wstring parentPath(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

std::wstring extendedPath(const std::wstring& path) {
    return L"\\\\?\\" + path;
}

bool isBareDrive(const std::wstring& path) {
    return path.size() == 2 && path[1] == L':';
}

void makeDirectories(const std::wstring& path) {
    // A drive ("C:", the parent of "C:\x") is there to write to. Asked as a path
    // ("\\?\C:") it names the volume, and Wine now and then answers that query
    // with "not found" while many programs start at once.
    if (path.empty() || isBareDrive(path) || fileExists(path)) {
        return;
    }
    makeDirectories(parentPath(path));
    // Another process may make the directory after the check above, so finding it there already
    // counts as success.
    if (!CreateDirectoryW(extendedPath(path).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        fail(L"CreateDirectoryW(" + path + L")");
    }
}

void writeFile(const std::wstring& path, const std::string& bytes) {
    makeDirectories(parentPath(path));
    HANDLE file = CreateFileW(extendedPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fail(L"CreateFileW(" + path + L")");
    }
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) {
        fail(L"WriteFile(" + path + L")");
    }
}

void copyFile(const std::wstring& from, const std::wstring& to) {
    makeDirectories(parentPath(to));
    if (!CopyFileW(extendedPath(from).c_str(), extendedPath(to).c_str(), FALSE)) {
        fail(L"CopyFileW(" + from + L", " + to + L")");
    }
}

// True for directories as well, which makeDirectories depends on.
bool fileExists(const std::wstring& path) {
    return GetFileAttributesW(extendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Shares reading, writing and deleting, so a report can be read while its writer still has it
// open. A missing file and an empty one both give an empty string.
std::string readFile(const std::wstring& path) {
    HANDLE file = CreateFileW(extendedPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

TempDirectory::TempDirectory() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    // The long form: the launcher reports its own path in it.
    wchar_t longBase[MAX_PATH + 1] = {};
    const DWORD length = GetLongPathNameW(base, longBase, MAX_PATH + 1);
    // GetLongPathNameW returns 0 on failure and the size it needs when the buffer is too small; in
    // both cases the path from GetTempPathW is used as it is.
    std::wstring directory = length > 0 && length <= MAX_PATH ? longBase : base;
    if (!directory.empty() && directory.back() == L'\\') {
        directory.pop_back();
    }
    std::random_device random;
    // CreateDirectoryW fails when the name is taken, so success proves that the directory is new.
    // A taken name leads to another random number, any other error ends the search.
    for (;;) {
        root = directory + L"\\launcher-e2e-" + std::to_wstring(random());
        if (CreateDirectoryW(root.c_str(), nullptr)) {
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            fail(L"CreateDirectoryW(" + root + L")");
        }
    }
}

TempDirectory::~TempDirectory() {
    removeTree(root);
}

// The copies make the root and runtime\bin on the way, but nothing is copied into app, so it is
// made by itself. An image has no configuration until writeConfig is called.
LauncherImage::LauncherImage(const std::wstring& root, const std::wstring& name,
                             LauncherVariant variant)
    : rootDir(root), name(name) {
    copyFile(buildPath(launcherOf(variant)), launcherPath());
    copyFile(buildPath(LAUNCHER_E2E_STANDIN_JLI), runtimeLibraryPath());
    makeDirectories(appDir());
}

void LauncherImage::writeConfig(const std::string& text) const {
    writeFile(configPath(), text);
}

void LauncherImage::useRuntimeLibrary(const std::wstring& library) const {
    copyFile(library, runtimeLibraryPath());
}

StandinReport StandinReport::read(const std::wstring& path) {
    StandinReport report;
    std::istringstream lines(readFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t separator = line.find('=');
        // The first "=" separates, so a value may contain more of them: "a=b=c" stores "b=c" under
        // "a". Lines without one are skipped, and a repeated key keeps its last value.
        if (separator != std::string::npos) {
            report.values[line.substr(0, separator)] = line.substr(separator + 1);
        }
    }
    return report;
}

bool StandinReport::waitFor(const std::wstring& path, unsigned long timeoutMs,
                            StandinReport& report) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        report = read(path);
        // The entry "end=complete" marks a whole report; a missing or half-written file lacks it
        // and is read again.
        if (report.value("end") == "complete") {
            return true;
        }
        // Checked after the read, so even a timeout of 0 reads once. On false, the report holds
        // whatever the last read found.
        if (GetTickCount64() > deadline) {
            return false;
        }
        Sleep(20);
    }
}

// An absent key and an empty value look the same here; has() tells them apart.
std::string StandinReport::value(const std::string& key) const {
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

std::string StandinReport::bytes(const std::string& key) const {
    const std::string digits = value(key);
    std::string result;
    // Two digits make one byte: "4869" gives 4 * 16 + 8 = 72 and 6 * 16 + 9 = 105, the text "Hi".
    // Comparing at + 1 holds for an empty string too, and a last digit without a partner is
    // ignored.
    for (size_t at = 0; at + 1 < digits.size(); at += 2) {
        result += static_cast<char>(hexDigit(digits[at]) << 4 | hexDigit(digits[at + 1]));
    }
    return result;
}

unsigned long StandinReport::processId() const {
    return std::strtoul(value("pid").c_str(), nullptr, 10);
}

std::vector<std::string> StandinReport::arguments() const {
    std::vector<std::string> result;
    // A missing "argc" converts to 0 and gives an empty vector. A missing "argv.N" gives an empty
    // string, so the later arguments keep their positions.
    const long count = std::strtol(value("argc").c_str(), nullptr, 10);
    for (long i = 0; i < count; ++i) {
        result.push_back(bytes("argv." + std::to_string(i)));
    }
    return result;
}

} // namespace e2e
