// WinLauncherImage.cpp - launcher images of the Windows builds, with the stand-in
// Java runtime, started under Wine, and the stand-in's report, for the
// end-to-end tests (only Win32 specific code).
#include "WinLauncherImage.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "WinHeaders.h"
#include "WinLauncherProcess.h"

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

void writeFile(const fs::path& target, const std::string& bytes) {
    const std::wstring path = target.wstring();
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

const char* const searchVariable = "PATH";
const char* const standardErrorNewline = "\r\n";
const bool existenceChecksSeeSpecialFiles = false;
const bool failuresShowABox = true;
const bool restartKeepsTheProcess = false;

std::wstring launcherProgram(LauncherVariant variant) {
    return buildPath(launcherOf(variant));
}

namespace {

// PATH of a start unless the test says otherwise: the system's directories.
const wchar_t* const systemPath = L"C:\\windows\\system32;C:\\windows";

std::wstring fromAnsi(const std::string& bytes) {
    if (bytes.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &wide[0], needed);
    return wide;
}

// A restarted launcher's restarter is its parent, the test program here.
std::wstring markText(const RestartMark& mark, const LauncherImage& image) {
    const std::wstring path =
        mark.ownPath ? image.launcher().wstring() : (image.scratch() / L"Other.exe").wstring();
    const unsigned long restarter = GetCurrentProcessId();
    switch (mark.processId) {
    case RestartMark::ProcessId::None:
        return path;
    case RestartMark::ProcessId::Zero:
        return L"0:" + path;
    case RestartMark::ProcessId::Restarter:
        return std::to_wstring(restarter) + L":" + path;
    case RestartMark::ProcessId::AnotherProcess:
        // Process ids are multiples of 4.
        return std::to_wstring(restarter + 4) + L":" + path;
    case RestartMark::ProcessId::RestarterBeyondRange:
        return L"18446744073" + std::to_wstring(709551616ull + restarter) + L":" + path;
    }
    return path;
}

std::optional<std::string> reportedVariable(const StandinReport& report, const std::string& name) {
    if (report.value("env." + name) == "unset") {
        return std::nullopt;
    }
    return report.bytes("env." + name);
}

// The argument vector of JLI_Launch as the Java launcher reads it: the options,
// the main class (or "-jar" and the JAR, or "-m" and the module), then the
// application's arguments.
void readLaunch(const std::vector<std::string>& ansiArguments, LaunchResult& result) {
    std::vector<std::string> arguments;
    for (const std::string& argument : ansiArguments) {
        arguments.push_back(toUtf8(fromAnsi(argument)));
    }
    const std::string appPathOption = "-Dtarvik.app-path=";
    const std::string testOption = "-Dtarvik.test.option=";
    result.option = "(null)";
    size_t at = 1;
    while (at < arguments.size()) {
        const std::string& argument = arguments[at++];
        if ((argument == "-classpath" || argument == "-cp") && at < arguments.size()) {
            result.classPath = arguments[at++];
        } else if (argument == "--module-path" || argument == "-p") {
            ++at;
        } else if (argument.rfind(appPathOption, 0) == 0) {
            result.appPath = argument.substr(appPathOption.size());
        } else if (argument.rfind(testOption, 0) == 0) {
            result.option = argument.substr(testOption.size());
        } else if (argument == "-jar" || argument == "-m" || argument == "--module") {
            ++at;
            break;
        } else if (argument.empty() || argument[0] != '-') {
            break;
        }
    }
    if (at < arguments.size()) {
        result.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at),
                                arguments.end());
    }
}

// Whether a FIFO or a device lies at the path, as Wine shows one: its directory
// lists it, yet its attributes cannot be read. A case whose launcher takes such
// a file for absent would pass without it as well.
bool isSpecialFileForWine(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace

LauncherImage::LauncherImage(const ImagePlace& place)
    : base(std::make_shared<test::TempDir>()), name(place.name) {
    seenRoot = hostRoot =
        place.directory.is_absolute() ? place.directory : base->fsPath() / place.directory;
    makeDirectories(home().wstring());
    makeDirectories(scratch().wstring());
    makeDirectories((base->fsPath() / L"output").wstring());
    makeDirectories(appDir().wstring());
    copyFile(place.launcherProgram.empty() ? launcherProgram(LauncherVariant::Default)
                                           : place.launcherProgram.wstring(),
             launcher().wstring());
    if (place.withRuntime) {
        copyFile(buildPath(LAUNCHER_E2E_STANDIN_JLI), runtimeLibrary().wstring());
    }
}

LauncherImage::~LauncherImage() = default;

// The root of drive C:, a directory of the test's Wine prefix; what the image
// put there goes with its last copy.
LauncherImage LauncherImage::atFileSystemRoot(const fs::path& name) {
    LauncherImage image{ImagePlace(name, L"C:\\")};
    const std::vector<std::wstring> trees = {image.appDir().wstring(), image.runtime().wstring(),
                                             image.workDirectory().wstring()};
    const std::wstring launcher = image.launcher().wstring();
    image.cleanup = std::shared_ptr<const void>(nullptr, [trees, launcher](const void*) {
        DeleteFileW(launcher.c_str());
        for (const std::wstring& tree : trees) {
            removeTree(tree);
        }
    });
    return image;
}

std::string LauncherImage::whyNotAtFileSystemRoot() {
    return std::string();
}

// The host made the file (make-special-files) in a directory for each case,
// where the image is laid out around it.
LauncherImage LauncherImage::withSpecialFile(ImageFile which, SpecialFile kind) {
    const char* const names[] = {"configuration", "package", "user-configuration",
                                 "runtime-library"};
    const std::wstring directory = buildPath(LAUNCHER_E2E_SPECIAL_FILES) + L"\\" +
                                   fromUtf8(names[static_cast<int>(which)]) +
                                   (kind == SpecialFile::Fifo ? L"-fifo" : L"-zero");
    LauncherImage image{
        ImagePlace(L"Hello", directory, fs::path(), which != ImageFile::RuntimeLibrary)};
    switch (which) {
    case ImageFile::Configuration:
        image.special = image.configFile();
        break;
    case ImageFile::PackageFile:
        image.special = image.appDir() / L".package";
        break;
    case ImageFile::UserConfiguration:
        image.special = image.root() / L"user" / L"hello.pkg" / image.configFile().filename();
        break;
    case ImageFile::RuntimeLibrary:
        image.special = image.runtimeLibrary();
        break;
    }
    if (!isSpecialFileForWine(image.special.wstring())) {
        throw std::runtime_error("no FIFO or device at " + image.special.u8string() +
                                 " (tests/windows/e2e/make-special-files makes them)");
    }
    return image;
}

fs::path LauncherImage::launcher() const {
    return root() / (name.wstring() + L".exe");
}

fs::path LauncherImage::runtimeLibrary() const {
    return runtime() / L"bin" / L"jli.dll";
}

fs::path LauncherImage::configFile() const {
    return appDir() / (name.wstring() + L".cfg");
}

// Beside an image at the root of the drive, in a directory of its own.
fs::path LauncherImage::workDirectory() const {
    return root() == root().root_path() ? root() / (name.wstring() + L"-work") : scratch();
}

fs::path LauncherImage::hostPath(const fs::path& path) const {
    return path;
}

void LauncherImage::useRuntimeLibrary(const fs::path& library) const {
    copyFile(library.wstring(), runtimeLibrary().wstring());
}

const char* const LauncherImage::classPathInTheImage = "$APPDIR\\classes";

// The stand-in loads no classes: any directory outside the image will do.
std::string LauncherImage::classPathOutside() {
    return toUtf8(parentPath(buildPath(LAUNCHER_E2E_STANDIN_JLI)));
}

std::string LauncherImage::classPath() const {
    return (appDir() / L"classes").u8string();
}

// The stand-in reports what JLI_Launch got, where it ran and its environment.
LaunchResult LauncherImage::run(const RunOptions& options) const {
    static int runs = 0;
    const std::wstring outputDir = (base->fsPath() / L"output").wstring();
    const std::wstring reportPath = outputDir + L"\\report-" + std::to_wstring(++runs) + L".txt";
    Environment environment = Environment::cleanCopy();
    environment.set(L"PATH", systemPath)
        .set(L"STANDIN_REPORT_FILE", reportPath)
        .set(L"STANDIN_REPORT_VARS", L"PATH;TARVIK_LAUNCHER_RESTARTED");
    for (const auto& [variable, value] : options.environment) {
        if (value) {
            environment.set(fromUtf8(variable), fromUtf8(*value));
        } else {
            environment.unset(fromUtf8(variable));
        }
    }
    if (options.restartMark) {
        environment.set(L"TARVIK_LAUNCHER_RESTARTED", markText(*options.restartMark, *this));
    }
    const std::wstring workDir =
        (options.workingDirectory.empty() ? workDirectory() : options.workingDirectory).wstring();
    makeDirectories(workDir);
    std::vector<std::wstring> arguments;
    for (const std::string& argument : options.args) {
        arguments.push_back(fromUtf8(argument));
    }
    const StartedProcess process(launcher().wstring(), arguments, environment, workDir, outputDir);
    std::wstring failure;
    const std::vector<SeenBox> boxes = closeMessageBoxesUntilExit(process, failure);
    LaunchResult result;
    result.exitCode = failure.empty() ? static_cast<int>(process.exitCode()) : -1;
    result.out = process.standardOutput();
    result.err = process.standardError();
    if (!failure.empty()) {
        result.err += "\n(the test: " + toUtf8(failure) + ")";
    }
    for (const SeenBox& box : boxes) {
        result.boxes.push_back(
            {toUtf8(box.caption), toUtf8(box.text), box.processId == process.id()});
    }
    // Any line of the report says that the runtime was started: a failed start
    // must leave none, and a report cut short fails the checks of what it holds.
    const StandinReport report = StandinReport::read(reportPath);
    result.ran = !report.empty();
    if (!result.ran) {
        return result;
    }
    readLaunch(report.arguments(), result);
    result.searchList = reportedVariable(report, "PATH");
    result.restartMark = reportedVariable(report, "TARVIK_LAUNCHER_RESTARTED");
    const unsigned long parent = std::strtoul(report.value("ppid").c_str(), nullptr, 10);
    result.inTheStartedProcess = report.processId() == process.id();
    result.launcherStarts = result.inTheStartedProcess ? 1 : parent == process.id() ? 2 : 3;
    return result;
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
