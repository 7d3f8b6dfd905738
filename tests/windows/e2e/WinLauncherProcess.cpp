// WinLauncherProcess.cpp - starting the launcher, watching its processes and
// closing its message boxes, for the end-to-end tests (only Win32 specific code).
#include "WinLauncherProcess.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include <tlhelp32.h>

#include "WinLauncherImage.h"
#include "WinMessageBoxes.h"

namespace e2e {

namespace {

// cleanCopy() removes these by their full name, so a value set where the tests run does not reach
// the started programs.
const wchar_t* const launcherVariables[] = {L"TARVIK_DEBUG"};
// In capitals, because cleanCopy() compares it with names it has put in capitals.
const wchar_t standinPrefix[] = L"STANDIN_";

// Reads the thread's last error, so it has to be called directly after the call that failed. It
// throws a plain std::runtime_error, which callers can tell from ProgramNotStarted.
[[noreturn]] void fail(const std::wstring& what) {
    throw std::runtime_error(toUtf8(what) + " failed, error " + std::to_string(GetLastError()));
}

// The handle can pass to a child process, and the caller closes it. Device names such as NUL or
// CONOUT$ work as paths too. Sharing for reading and writing allows the file to be opened again
// while a child still holds it.
HANDLE inheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fail(L"CreateFileW(" + path + L")");
    }
    return file;
}

// Writes an argument so that the Windows split gives it back unchanged. An empty one becomes ""
// since it would vanish otherwise; say "hi" becomes "say \"hi\"". Without blanks or quotes the
// text stays as it is, even with backslashes, which are special only before a quote.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring text = L"\"";
    // Length of the run of backslashes read but not yet written: how many to write depends on the
    // character that follows.
    size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
        } else {
            // Backslashes count double before a quote, which itself needs one more.
            text.append(unit == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
            text += unit;
            backslashes = 0;
        }
    }
    text.append(2 * backslashes, L'\\');
    return text + L"\"";
}

std::vector<PROCESSENTRY32W> processList() {
    std::vector<PROCESSENTRY32W> list;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        fail(L"CreateToolhelp32Snapshot()");
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        list.push_back(entry);
    }
    CloseHandle(snapshot);
    return list;
}

// What the process objects of the tests ask of a process handle.
bool isRunning(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

// A time of 0 only polls. A failed wait, as on a null handle, gives false here and in isRunning()
// alike, so "not running" does not by itself mean "ended".
bool endsWithin(HANDLE process, DWORD timeoutMs) {
    return WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
}

// Meaningful only after the process has ended: until then the system reports STILL_ACTIVE (259).
// When the call fails the result is 0.
DWORD exitCodeOf(HANDLE process) {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

// Ends the process, if it still runs, and waits until it has ended.
void endIfRunning(HANDLE process) {
    if (isRunning(process)) {
        // TerminateProcess returns before the process is gone, hence the wait after it. A process
        // ended here has the exit code 99.
        TerminateProcess(process, 99);
        WaitForSingleObject(process, waitLimitMs);
    }
}

// When a process began and, once it has, ended (100 ns units since 1601); `ended`
// is 0 while it runs.
struct Lifetime {
    ULONGLONG started = 0;
    ULONGLONG ended = 0;
};

// The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1 and
// low 5 give 4294967301.
ULONGLONG ticksOf(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The exit time is defined only for a process that has ended, so it is taken only when the handle
// is signalled. The handle needs query and SYNCHRONIZE access.
std::optional<Lifetime> lifetimeOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return std::nullopt;
    }
    Lifetime life{ticksOf(created), 0};
    if (endsWithin(process, 0)) {
        life.ended = ticksOf(exited);
    }
    return life;
}

// Gives nothing when the process cannot be opened, be it gone or out of reach.
std::optional<Lifetime> lifetimeOf(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
    if (!process) {
        return std::nullopt;
    }
    const std::optional<Lifetime> life = lifetimeOf(process);
    CloseHandle(process);
    return life;
}

// The system lists each process with the id of the process that made it, and
// ids are used again: once a process has ended, a process of another test can
// get its id. A listed child is one only when it was made while its parent ran.
bool madeDuring(const Lifetime& child, const Lifetime& parent) {
    return child.started >= parent.started && (parent.ended == 0 || child.started <= parent.ended);
}

// The processes that the given one made, and theirs, and so on, still listed.
std::vector<DWORD> descendantsMadeBy(DWORD processId, const Lifetime& life) {
    // One list serves the whole walk; processes made after this point are not in it.
    const std::vector<PROCESSENTRY32W> list = processList();
    std::vector<DWORD> found;
    std::vector<std::pair<DWORD, Lifetime>> parents{{processId, life}};
    while (!parents.empty()) {
        // A copy, since pop_back() destroys the element it is taken from.
        const auto [parent, parentLife] = parents.back();
        parents.pop_back();
        for (const PROCESSENTRY32W& entry : list) {
            // Reused ids can make the listed parents form a circle. Skipping the root and what was
            // already found keeps the walk finite and the result free of duplicates.
            if (entry.th32ParentProcessID != parent || entry.th32ProcessID == processId ||
                std::find(found.begin(), found.end(), entry.th32ProcessID) != found.end()) {
                continue;
            }
            const std::optional<Lifetime> childLife = lifetimeOf(entry.th32ProcessID);
            // With a parent that ran from 100 to 200, a child made at 150 counts and one made at
            // 250 does not. Each child found is then checked as a parent with its own times.
            if (childLife && madeDuring(*childLife, parentLife)) {
                found.push_back(entry.th32ProcessID);
                parents.emplace_back(entry.th32ProcessID, *childLife);
            }
        }
    }
    return found;
}

// Does nothing when the process can no longer be opened.
void endProcess(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
    if (process) {
        endIfRunning(process);
        CloseHandle(process);
    }
}

// A shown message box of the process or of one it started.
HWND findMessageBox(DWORD processId, DWORD& owner) {
    // Collected anew at each call, so that processes started since the last search are covered.
    std::set<DWORD> processes{processId};
    for (const DWORD descendant : descendantsOf(processId)) {
        processes.insert(descendant);
    }
    return test::findMessageBox([&processes](HWND, DWORD id) { return processes.count(id) != 0; },
                                &owner);
}

} // namespace

// The map takes two names as equal when neither sorts before the other, so "Path" and "PATH" share
// one entry.
bool Environment::NoCase::operator()(const std::wstring& left, const std::wstring& right) const {
    return asciiUpperCase(left) < asciiUpperCase(right);
}

Environment Environment::cleanCopy() {
    Environment environment;
    wchar_t* strings = GetEnvironmentStringsW();
    // The block is a row of zero-terminated strings closed by an empty one; the 1 steps over each
    // terminator.
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // Entries like "=C:=C:\dir" (the current directory per drive) start with "=".
        const size_t separator = text.find(L'=', 1);
        if (separator != std::wstring::npos) {
            // Searching from index 1 splits "=C:=C:\dir" into the name "=C:" and the value
            // "C:\dir".
            environment.variables[text.substr(0, separator)] = text.substr(separator + 1);
        }
    }
    FreeEnvironmentStringsW(strings);
    for (const wchar_t* name : launcherVariables) {
        environment.unset(name);
    }
    // erase() returns the next entry, so the iterator is advanced only when nothing was removed.
    for (auto it = environment.variables.begin(); it != environment.variables.end();) {
        if (asciiUpperCase(it->first).rfind(standinPrefix, 0) == 0) {
            it = environment.variables.erase(it);
        } else {
            ++it;
        }
    }
    return environment;
}

Environment& Environment::set(const std::wstring& name, const std::wstring& value) {
    // Assignment alone would keep the old key's spelling: after "Path", setting "PATH" would still
    // write "Path" into the block.
    variables.erase(name);
    variables[name] = value;
    return *this;
}

Environment& Environment::unset(const std::wstring& name) {
    variables.erase(name);
    return *this;
}

// An unset variable and one set to nothing both give an empty text.
std::wstring Environment::get(const std::wstring& name) const {
    const auto found = variables.find(name);
    return found == variables.end() ? std::wstring() : found->second;
}

// Variables A=1 and B=2 give "A=1", zero, "B=2", zero, zero. The map's order without letter case
// is also the order Windows expects in a block.
std::wstring Environment::block() const {
    std::wstring text;
    for (const auto& variable : variables) {
        text += variable.first + L"=" + variable.second;
        // Appended as a character: as a string literal the zero would end the text and add
        // nothing.
        text += L'\0';
    }
    text += L'\0';
    return text;
}

// The program C:\My App\x.exe with the argument two words gives "C:\My App\x.exe" "two words".
std::wstring commandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    // The program name ends at the closing quote; no escapes apply to it.
    std::wstring text =
        program.find_first_of(L" \t") == std::wstring::npos ? program : L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) {
        text += L" " + quoted(argument);
    }
    return text;
}

TestConsole::TestConsole() {
    const HANDLE standard[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                               GetStdHandle(STD_ERROR_HANDLE)};
    // A process has at most one console, and AllocConsole fails while it is still attached to
    // another.
    FreeConsole();
    if (!AllocConsole()) {
        fail(L"AllocConsole()");
    }
    // AllocConsole points the standard handles at the console; the test's own
    // output still goes where it went.
    SetStdHandle(STD_INPUT_HANDLE, standard[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, standard[1]);
    SetStdHandle(STD_ERROR_HANDLE, standard[2]);
    // Opened by name, because the standard handles restored above need not lead to this console.
    // Read access is for lines(), write access for clear().
    output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        output = nullptr;
        fail(L"CreateFileW(CONOUT$)");
    }
    // Wide enough that no line of a test wraps.
    if (!SetConsoleScreenBufferSize(output, COORD{1000, 300})) {
        fail(L"SetConsoleScreenBufferSize()");
    }
}

// Leaves the test program without a console; the one it had before is not attached again.
TestConsole::~TestConsole() {
    if (output) {
        CloseHandle(output);
    }
    FreeConsole();
}

std::vector<std::wstring> TestConsole::lines() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) {
        fail(L"GetConsoleScreenBufferInfo()");
    }
    std::vector<std::wstring> shown;
    // A cursor in column 0 has not begun its row: at column 0 of row 3 the rows 0 to 2 count, at
    // column 5 also row 3. At the very start the result is -1 and no line is read.
    const SHORT last =
        info.dwCursorPosition.X == 0 ? info.dwCursorPosition.Y - 1 : info.dwCursorPosition.Y;
    std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= last; ++y) {
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(output, &row[0], static_cast<DWORD>(row.size()),
                                         COORD{0, y}, &read)) {
            fail(L"ReadConsoleOutputCharacterW()");
        }
        const std::wstring text = row.substr(0, read);
        const size_t end = text.find_last_not_of(L' ');
        // Blank rows stay in the result as empty texts, so an index into it is the row number.
        shown.push_back(end == std::wstring::npos ? std::wstring() : text.substr(0, end + 1));
    }
    return shown;
}

// Both steps are needed, as lines() reads up to the cursor: with the cursor left where it was, it
// would return blank rows instead of none.
void TestConsole::clear() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) {
        fail(L"GetConsoleScreenBufferInfo()");
    }
    DWORD written = 0;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    if (!FillConsoleOutputCharacterW(output, L' ', cells, COORD{0, 0}, &written) ||
        !SetConsoleCursorPosition(output, COORD{0, 0})) {
        fail(L"clearing the console");
    }
}

StartedProcess::StartedProcess(const std::wstring& program,
                               const std::vector<std::wstring>& arguments,
                               const Environment& environment, const std::wstring& workDir,
                               const std::wstring& outputDir, StandardError standardError,
                               DWORD creationFlags)
    : StartedProcess(program, CommandLineText{commandLine(program, arguments)}, environment,
                     workDir, outputDir, standardError, creationFlags) {}

StartedProcess::StartedProcess(const std::wstring& program, const CommandLineText& commandLine,
                               const Environment& environment, const std::wstring& workDir,
                               const std::wstring& outputDir, StandardError standardError,
                               DWORD creationFlags)
    : outputPath(outputDir + L"\\stdout.txt"), errorPath(outputDir + L"\\stderr.txt") {
    const bool onConsole = standardError == StandardError::Console;
    HANDLE input = onConsole
                       ? inheritableFile(L"CONIN$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING)
                       : inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    // The files are made either way, so that standardError() reads them as empty.
    HANDLE output = inheritableFile(outputPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE error = inheritableFile(errorPath, GENERIC_WRITE, CREATE_ALWAYS);
    // The console replaces the files only after they were made and closed; they stay behind empty.
    if (onConsole) {
        CloseHandle(output);
        CloseHandle(error);
        output = inheritableFile(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        error = inheritableFile(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    }
    if (standardError == StandardError::None || standardError == StandardError::NoHandles) {
        CloseHandle(error);
        error = nullptr;
    }
    if (standardError == StandardError::NoHandles) {
        CloseHandle(input);
        CloseHandle(output);
        input = nullptr;
        output = nullptr;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // With this flag the child gets exactly the handles below, null ones included.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    // A copy, because CreateProcessW may write into the command line it is given.
    std::wstring line = commandLine.text;
    std::wstring block = environment.block();
    PROCESS_INFORMATION created{};
    const BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | creationFlags, &block[0],
                                        workDir.c_str(), &startup, &created);
    // Kept before the handles are closed, since later calls can overwrite the last error.
    const DWORD startError = GetLastError();
    // The child has inherited its own handles; the ones here are closed whether or not the start
    // succeeded.
    for (const HANDLE handle : {input, output, error}) {
        if (handle) {
            CloseHandle(handle);
        }
    }
    if (!started) {
        throw ProgramNotStarted(toUtf8(L"CreateProcessW(" + program + L")") + " failed, error " +
                                std::to_string(startError));
    }
    CloseHandle(created.hThread);
    // While this handle is open the system does not give the id to another process, and the exit
    // code stays readable.
    process = created.hProcess;
    processId = created.dwProcessId;
}

// endTree() needs the handle, so it comes before the close. It also ends descendants that outlived
// a process already ended.
StartedProcess::~StartedProcess() {
    endTree();
    CloseHandle(process);
}

bool StartedProcess::running() const {
    return isRunning(process);
}

bool StartedProcess::waitForExit(DWORD timeoutMs) const {
    return endsWithin(process, timeoutMs);
}

DWORD StartedProcess::exitCode() const {
    return exitCodeOf(process);
}

// Has content only with StandardError::File; in the other cases nothing is written to the file.
std::string StartedProcess::standardError() const {
    return readFile(errorPath);
}

std::string StartedProcess::standardOutput() const {
    return readFile(outputPath);
}

void StartedProcess::endTree() const {
    // Children first, listed while their parent still runs.
    const std::optional<Lifetime> life = lifetimeOf(process);
    const std::vector<DWORD> descendants =
        life ? descendantsMadeBy(processId, *life) : std::vector<DWORD>();
    // The started process goes first, and is waited for, so it cannot start others while its
    // descendants are being ended.
    endIfRunning(process);
    for (const DWORD descendant : descendants) {
        endProcess(descendant);
    }
}

// The handle is null when the process cannot be opened, so tests check opened() first: with null,
// running() and waitForExit() both return false.
OpenedProcess::OpenedProcess(DWORD processId)
    : handle(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                         processId)) {}

// Ends this one process only, not those it started.
OpenedProcess::~OpenedProcess() {
    if (handle) {
        endIfRunning(handle);
        CloseHandle(handle);
    }
}

bool OpenedProcess::running() const {
    return isRunning(handle);
}

bool OpenedProcess::waitForExit(DWORD timeoutMs) const {
    return endsWithin(handle, timeoutMs);
}

DWORD OpenedProcess::exitCode() const {
    return exitCodeOf(handle);
}

// Empty also when the process itself cannot be opened, as its times are needed to judge the
// children.
std::vector<DWORD> descendantsOf(DWORD processId) {
    const std::optional<Lifetime> life = lifetimeOf(processId);
    return life ? descendantsMadeBy(processId, *life) : std::vector<DWORD>();
}

// The id is the one recorded when the process was made; it is listed even if that parent has ended
// since.
DWORD parentOf(DWORD processId) {
    for (const PROCESSENTRY32W& entry : processList()) {
        if (entry.th32ProcessID == processId) {
            return entry.th32ParentProcessID;
        }
    }
    return 0;
}

std::wstring programOf(DWORD processId) {
    for (const PROCESSENTRY32W& entry : processList()) {
        if (entry.th32ProcessID == processId) {
            return entry.szExeFile;
        }
    }
    return std::wstring();
}

std::vector<SeenBox> closeMessageBoxesUntilExit(const StartedProcess& process,
                                                std::wstring& failure) {
    std::vector<SeenBox> seen;
    // One limit for the whole watch, not for each box. It is checked only in rounds that find no
    // box.
    const ULONGLONG deadline = GetTickCount64() + waitLimitMs;
    for (;;) {
        // Whether it ran before the search: a box shown just before the end is
        // still found by this last search.
        const bool ended = !process.running();
        DWORD owner = 0;
        // `process` keeps its handle open, so the id remains valid after the exit and boxes of
        // surviving descendants are still found.
        if (HWND box = findMessageBox(process.id(), owner)) {
            // The texts are read before the box is closed, as they go with its window.
            const SeenBox current{test::windowText(box), test::messageText(box), owner};
            seen.push_back(current);
            test::closeMessageBox(box);
            if (!test::waitUntilClosed(box, waitLimitMs)) {
                failure = L"The message box \"" + current.caption + L"\" did not close";
                process.endTree();
                return seen;
            }
            // Searches again at once, since closing one box may bring up the next.
            continue;
        }
        // Reached only when no box was found, so the watch ends after a search that began with the
        // process already ended and came back empty.
        if (ended) {
            return seen;
        }
        if (GetTickCount64() > deadline) {
            failure = L"The launcher did not end";
            process.endTree();
            return seen;
        }
        Sleep(20);
    }
}

} // namespace e2e
