// Tests of the child process start: the command-line text against the real
// CommandLineToArgvW, the creation flags, the records, and real children. The
// children are this test program itself, started in child mode (WinTestChild.h),
// which checks the arguments it received.
#include "WinRestartExecutor.h"

#include <shellapi.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "Log.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "WinTestChild.h"

// The Executor's private flags and startup information, which these tests check
// option by option without starting a child.
class ExecutorTestPeer {
public:
    // Both members hand back copies, so a test can keep the result after a temporary Executor is
    // gone.
    static DWORD creationFlags(const Executor& executor) { return executor.creationFlags(); }
    static STARTUPINFOW startupInfo(const Executor& executor) { return executor.startupInfo(); }
};

namespace {

// ---- helpers ---------------------------------------------------------------------

StringArray splitCommandLine(const WideString& commandLine) {
    // CommandLineToArgvW returns the pointers and their strings in one block that LocalFree has to
    // release. The scoped owner frees it on every way out, and the strings are copied into the
    // result before that.
    int count = 0;
    const ScopedLocalMemory<wchar_t*> parts(CommandLineToArgvW(commandLine.c_str(), &count));
    if (!parts) {
        // A failed split is reported here and gives an empty array. A caller has to check for that
        // before it takes the first element.
        ADD_FAILURE() << "CommandLineToArgvW failed, error " << GetLastError();
        return {};
    }
    return StringArray(parts.get(), parts.get() + count);
}

// Builds the vector CommandLineToArgvW is expected to return: the program stands at index 0 and
// the arguments follow in their order, empty ones included.
StringArray withProgram(const WideString& program, const StringArray& args) {
    StringArray all{program};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

using test::ChildEnvironment;
using test::childSawOtherArguments;
using test::thisExecutablePath;

// Arguments that each break some naive quoting rule.
const StringArray nastyArguments = {
    L"",
    L"plain",
    L"with space",
    L"tab\there",
    L"quote\"inside",
    L"\"already quoted\"",
    L"\"x\"",
    L"\"",
    L"trailing\\",
    L"C:\\My Dir\\",
    L"\\\\server\\share\\",
    L"back\\\\\"slashes\\\\",
    L"\\",
    L"line\nfeed",
    L"vertical\vtab",
    L"\x00fcn\x00efc\x00f6d\x00e9 \x4e2d\x6587",
    L"\U0001D11E clef",
    L"",
};

// ---- command-line text ---------------------------------------------------------------

struct QuotingCase {
    // Shown through SCOPED_TRACE, so a failure in the loop says which row it came from.
    const char* name;
    WideString program;
    StringArray args;
    // The exact text expected, not just one that splits back correctly: many different quotings
    // would read back the same.
    WideString commandLine;
};

const QuotingCase quotingCases[] = {
    {"program and argument with spaces are quoted, a plain word is not",
     L"C:\\Apps\\My App\\App.exe",
     {L"a", L"b c"},
     L"\"C:\\Apps\\My App\\App.exe\" a \"b c\""},
    {"program path without blanks stays as it is", L"C:\\Apps\\App.exe", {}, L"C:\\Apps\\App.exe"},
    {"program path with a tab is quoted", L"C:\\A\tB\\x.exe", {L"y"}, L"\"C:\\A\tB\\x.exe\" y"},
    {"trailing backslash before the closing quote is doubled",
     L"p.exe",
     {L"C:\\My Dir\\"},
     L"p.exe \"C:\\My Dir\\\\\""},
    {"quote inside is escaped, not enclosed", L"p.exe", {L"a\"b"}, L"p.exe a\\\"b"},
    {"already quoted text keeps its quotes, escaped", L"p.exe", {L"\"x\""}, L"p.exe \\\"x\\\""},
    {"a lone quote is escaped", L"p.exe", {L"\""}, L"p.exe \\\""},
    {"backslashes before a quote are doubled", L"p.exe", {L"a\\\\\"b"}, L"p.exe a\\\\\\\\\\\"b"},
    {"quote with a blank is escaped inside enclosing quotes",
     L"p.exe",
     {L"say \"hi\""},
     L"p.exe \"say \\\"hi\\\"\""},
    {"trailing backslashes after a quote stay single without enclosing quotes",
     L"p.exe",
     {L"a\"b\\\\"},
     L"p.exe a\\\"b\\\\"},
    {"an empty argument becomes a pair of quotes",
     L"p.exe",
     {L"", L"x", L""},
     L"p.exe \"\" x \"\""},
    {"UNC path without blanks stays as it is",
     L"p.exe",
     {L"\\\\server\\share\\"},
     L"p.exe \\\\server\\share\\"},
    {"trailing backslash without blanks stays as it is",
     L"p.exe",
     {L"C:\\dir\\"},
     L"p.exe C:\\dir\\"},
    {"line feed, carriage return and vertical tab are quoted",
     L"p.exe",
     {L"a\nb", L"c\vd", L"e\rf"},
     L"p.exe \"a\nb\" \"c\vd\" \"e\rf\""},
    {"plain word stays as it is", L"p.exe", {L"word"}, L"p.exe word"},
};

TEST(ExecutorCommandLine, NamedCases) {
    for (const QuotingCase& c : quotingCases) {
        SCOPED_TRACE(c.name);
        Executor executor(c.program);
        executor.arguments() = c.args;
        const WideString commandLine = executor.commandLine();
        // The two checks cover different mistakes: the first pins the text itself, the second
        // proves through the real Windows parser that this text carries the program and arguments
        // unchanged, which also tests the table's own entries.
        EXPECT_EQ(commandLine, c.commandLine);
        EXPECT_EQ(splitCommandLine(commandLine), withProgram(c.program, c.args));
    }
}

// Pieces of generated arguments: every kind of unit that a quoting rule must get
// right, runs of backslashes, and texts outside the Basic Multilingual Plane.
const WideString argumentPieces[] = {
    L" ",      L"\t",         L"\"", L"\\",   L"\\\\\\",  L"\\\"",   L"a",
    L"Z",      L"-",          L"=",  L"\n",   L"\v",      L"\r",     L"\x00e9",
    L"\x4e2d", L"\U0001F600", L"''", L"\"\"", L"C:\\x y", L"%PATH%", L"^&|<>",
};

// Program paths, some quoted in the command line; the first argument after them
// must still split off right, as CommandLineToArgvW reads the program name by its
// own rule (no escapes, up to the closing quote or the first blank).
const WideString programPaths[] = {
    L"C:\\Program Files\\My App\\App.exe",
    L"C:\\App.exe",
    L"C:\\My Dir\\",
    L"C:\\dir\\",
    L"C:\\\x00c4pfel \U0001D11E\\a.exe",
    L"\\\\server\\share\\tool.exe",
    L"relative\\with space.exe",
};

TEST(ExecutorCommandLine, GeneratedArgumentVectorsComeBackUnchangedFromCommandLineToArgvW) {
    // The fixed seed makes every run produce the same vectors, so the number in a failure message
    // identifies the same case next time. Adding, removing or reordering a draw changes all
    // vectors after it.
    std::mt19937 random(20240307u);
    // Gives a value from 0 to bound - 1; the bound must not be zero. The slight unevenness of the
    // remainder does not matter here.
    const auto below = [&random](size_t bound) { return static_cast<size_t>(random() % bound); };
    constexpr int vectorCount = 4000;
    for (int n = 0; n < vectorCount; ++n) {
        const WideString& program = programPaths[below(std::size(programPaths))];
        Executor executor(program);
        // From 0 to 6 arguments, so a command line made of the program alone occurs too.
        const size_t argumentCount = below(7);
        for (size_t i = 0; i < argumentCount; ++i) {
            WideString argument;
            // One draw in four forces an empty argument, and below(9) gives zero pieces in one of
            // nine of the others: 1/4 + 3/4 * 1/9 makes a third of the arguments start out empty.
            const size_t pieceCount = below(4) == 0 ? 0 : below(9);
            for (size_t p = 0; p < pieceCount; ++p) {
                argument += argumentPieces[below(std::size(argumentPieces))];
            }
            // A quarter of the arguments get up to three more backslashes at the end. There the
            // right text depends on the rest of the argument: the run is doubled if a closing
            // quote follows it and left alone if not.
            if (below(4) == 0) {
                argument.append(below(4), L'\\');
            }
            executor.arguments().push_back(argument);
        }
        const WideString commandLine = executor.commandLine();
        const StringArray parsed = splitCommandLine(commandLine);
        // Stops before front() and begin() + 1, which are undefined on an empty array.
        ASSERT_FALSE(parsed.empty()) << tstrings::encodeUtf8(commandLine);
        // The program name is read without escapes, so its trailing backslash must not be doubled:
        // "C:\My Dir\" has to come back as C:\My Dir\, and doubling as for an argument would leave
        // two backslashes at the end.
        ASSERT_EQ(parsed.front(), program) << tstrings::encodeUtf8(commandLine);
        ASSERT_EQ(StringArray(parsed.begin() + 1, parsed.end()), executor.arguments())
            << "vector " << n << ", command line " << tstrings::encodeUtf8(commandLine);
    }
}

// ---- creation flags ------------------------------------------------------------------

struct FlagsCase {
    // The first three fields are the options set on the Executor, the last three the values
    // expected from them.
    bool visible;
    bool suspended;
    bool inheritHandles;
    DWORD creationFlags;
    DWORD startupFlags;
    WORD showWindow;
};

// No process is started here; the options are only translated into the values that CreateProcess
// would get. The rows that differ in inheritHandles alone expect equal results, because
// inheritance belongs to neither the creation flags nor the startup information. Hidden and
// suspended together give 0x08000004, the two single flags combined.
TEST(ExecutorFlags, CreationFlagsAndStartupInformationFollowTheOptions) {
    const FlagsCase cases[] = {
        {false, false, false, 0x08000000, 0x1, 0}, // CREATE_NO_WINDOW, hidden
        {false, false, true, 0x08000000, 0x1, 0},
        {true, true, true, 0x4, 0, 0}, // CREATE_SUSPENDED
        {true, true, false, 0x4, 0, 0},
        {false, true, false, 0x08000004, 0x1, 0},
        {true, false, false, 0, 0, 0},
    };
    for (const FlagsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "visible " << c.visible << ", suspended " << c.suspended
                                        << ", inherit " << c.inheritHandles);
        // A fresh Executor for each row, so no option carries over from the row before.
        Executor executor(L"p.exe");
        executor.setVisible(c.visible)
            .setSuspended(c.suspended)
            .setInheritHandles(c.inheritHandles);
        EXPECT_EQ(ExecutorTestPeer::creationFlags(executor), c.creationFlags);
        const STARTUPINFOW startup = ExecutorTestPeer::startupInfo(executor);
        // Windows tells the version of the structure by its size, so cb has to be filled in even
        // when nothing else is.
        EXPECT_EQ(startup.cb, sizeof(STARTUPINFOW));
        EXPECT_EQ(startup.dwFlags, c.startupFlags);
        EXPECT_EQ(startup.wShowWindow, c.showWindow);
        EXPECT_EQ(startup.lpDesktop, nullptr);
        // Without a standard error of its own or a detached start, no standard handles are passed
        // in the structure.
        EXPECT_EQ(startup.hStdInput, nullptr);
    }
    // With no option set the child is hidden: this pins the defaults, which the table above always
    // overrides.
    EXPECT_EQ(ExecutorTestPeer::creationFlags(Executor(L"p.exe")),
              static_cast<DWORD>(CREATE_NO_WINDOW));
    // A standard error of its own: the child keeps this process's input and output.
    HANDLE const error = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1234));
    // The value of error is only compared, never used as a handle, so any recognisable number
    // serves. The temporary Executor lives until the end of the full expression, and the structure
    // is copied out of it.
    const STARTUPINFOW withError =
        ExecutorTestPeer::startupInfo(Executor(L"p.exe").setStandardError(error));
    // STARTF_USESTDHANDLES makes Windows take all three handles from the structure, not just the
    // one that was replaced. Input and output must therefore be filled in with this process's own,
    // or the child would lose them.
    EXPECT_EQ(withError.dwFlags, static_cast<DWORD>(STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES));
    EXPECT_EQ(withError.hStdError, error);
    EXPECT_EQ(withError.hStdInput, GetStdHandle(STD_INPUT_HANDLE));
    EXPECT_EQ(withError.hStdOutput, GetStdHandle(STD_OUTPUT_HANDLE));
    // A visible child leaves the show-window flag out, so the handle flag stands alone; the hidden
    // one above has both.
    EXPECT_EQ(
        ExecutorTestPeer::startupInfo(Executor(L"p.exe").setVisible(true).setStandardError(error))
            .dwFlags,
        static_cast<DWORD>(STARTF_USESTDHANDLES));
    EXPECT_EQ(
        ExecutorTestPeer::creationFlags(Executor(L"p.exe").setVisible(true).setSuspended(true)),
        static_cast<DWORD>(CREATE_SUSPENDED));
    // A detached child has no console, so no console window to leave out either;
    // the window shown is as visible asks.
    EXPECT_EQ(
        ExecutorTestPeer::creationFlags(Executor(L"p.exe").setVisible(true).setDetached(true)),
        static_cast<DWORD>(DETACHED_PROCESS));
    // The same flag without setVisible(true): a hidden detached child does not get
    // CREATE_NO_WINDOW added.
    EXPECT_EQ(ExecutorTestPeer::creationFlags(Executor(L"p.exe").setDetached(true)),
              static_cast<DWORD>(DETACHED_PROCESS));
    // It is handed this process's standard handles, which the system gives no
    // detached child, or the standard error it is given.
    const STARTUPINFOW detached =
        ExecutorTestPeer::startupInfo(Executor(L"p.exe").setVisible(true).setDetached(true));
    // No standard error was set here, so the detached start alone is what turns the handle flag
    // on.
    EXPECT_EQ(detached.dwFlags, static_cast<DWORD>(STARTF_USESTDHANDLES));
    EXPECT_EQ(detached.hStdInput, GetStdHandle(STD_INPUT_HANDLE));
    EXPECT_EQ(detached.hStdOutput, GetStdHandle(STD_OUTPUT_HANDLE));
    EXPECT_EQ(detached.hStdError, GetStdHandle(STD_ERROR_HANDLE));
    // A standard error given explicitly wins over this process's own, which a detached child would
    // get otherwise.
    EXPECT_EQ(
        ExecutorTestPeer::startupInfo(Executor(L"p.exe").setDetached(true).setStandardError(error))
            .hStdError,
        error);
}

// ---- real children -------------------------------------------------------------------

WideString pidText(HANDLE process) {
    // GetProcessId returns 0 when it fails, so the text "0" means that no id could be read.
    return std::to_wstring(GetProcessId(process));
}

TEST(ExecutorStart, VisibleSuspendedInheritingStartIsRecordedWithItsFlagsAndPid) {
    const WideString program = thisExecutablePath();
    // The last argument is the code the child ends with when the arguments it received match the
    // given ones; a mismatch shows as childSawOtherArguments instead. It is set up before the
    // start, because a child gets its environment when it is created.
    const ChildEnvironment environment(program, nastyArguments, 0);
    Executor executor(program);
    executor.setVisible(true).setSuspended(true).setInheritHandles(true);
    executor.arguments() = nastyArguments;

    // Captures from here on, so the comparison below sees the records of this start and nothing
    // from the setup.
    test::LogCapture records;
    ScopedHandle thread;
    // startProcess neither resumes the child nor waits for it. The test gets the thread handle to
    // do the first and the process handle to do the second.
    const ScopedHandle process = executor.startProcess(&thread);
    ASSERT_TRUE(process);
    ASSERT_TRUE(thread);
    // The tags come in a fixed order whatever the order of the setters: suspended, visible,
    // detached, inherit, each left out when its option is off.
    EXPECT_EQ(records.messages(L"TRACE"),
              StringArray{L"CreateProcess[suspended][visible][inherit](" + program + L", " +
                          executor.commandLine() + L") succeeded; PID=" + pidText(process.get())});
    EXPECT_EQ(records.functions(L"TRACE"), StringArray{L"Executor::startProcess"});

    // Suspended: it cannot have ended before it is resumed.
    EXPECT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // ResumeThread returns the previous suspend count, or -1 as a DWORD when it fails, so only
    // that one value is an error.
    ASSERT_NE(ResumeThread(thread.get()), static_cast<DWORD>(-1));
    ASSERT_EQ(WaitForSingleObject(process.get(), INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // Starts at a code other than the expected 0, so a value that was never written cannot pass
    // for success.
    DWORD exitCode = 1;
    ASSERT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
    EXPECT_EQ(exitCode, 0u) << childSawOtherArguments << " means the child got other arguments";
}

TEST(ExecutorStart, HiddenChildGetsItsArgumentsUnchangedAndItsExitCodeIsReturned) {
    const WideString program = thisExecutablePath();
    const ChildEnvironment environment(program, nastyArguments, 3);
    Executor executor(program);
    executor.arguments() = nastyArguments;
    WideString pid;
    // execAndWaitForExit keeps the process handle to itself; the callback is how the test learns
    // the id that the expected records contain.
    executor.setProcessCreatedCallback([&pid](HANDLE process) { pid = pidText(process); });

    test::LogCapture records;
    EXPECT_EQ(executor.execAndWaitForExit(), 3)
        << childSawOtherArguments << " means the child got other arguments";
    // The default options leave every tag out, and a child that was not created suspended leaves
    // no ResumeThread() record between the two.
    EXPECT_EQ(records.messages(L"TRACE"),
              (StringArray{L"CreateProcess(" + program + L", " + executor.commandLine() +
                               L") succeeded; PID=" + pid,
                           L"Process with PID=" + pid + L" terminated. Exit code=3"}));
    EXPECT_EQ(records.functions(L"TRACE"),
              (StringArray{L"Executor::startProcess", L"Executor::execAndWaitForExit"}));
}

TEST(ExecutorStart, LargeExitStatusFromAProgramPathWithSpacesIsReturnedBitForBit) {
    const test::TempDir directory;
    // Blanks in both the directory and the file name force quotes around the program, so this
    // start proves that Windows finds the program by a quoted path.
    const std::filesystem::path copy = directory.fsPath() / L"my app dir" / L"child test.exe";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(thisExecutablePath(), copy);
    const WideString program = copy.wstring();
    // Does not fit a positive int: the result comes back as -2147483647 with the same 32 bits,
    // while the record prints the unsigned 2147483649.
    const DWORD status = 0x80000001u;
    const ChildEnvironment environment(program, nastyArguments, status);
    Executor executor(program);
    executor.setVisible(true).setSuspended(true).setInheritHandles(true);
    executor.arguments() = nastyArguments;
    WideString pid;
    executor.setProcessCreatedCallback([&pid](HANDLE process) { pid = pidText(process); });

    test::LogCapture records;
    EXPECT_EQ(executor.execAndWaitForExit(), static_cast<int>(status))
        << childSawOtherArguments << " means the child got other arguments";
    // The extra 4 units are the quotes on both sides of the path, the blank, and the opening quote
    // of the first argument, which is empty and so written as a pair of quotes.
    EXPECT_EQ(executor.commandLine().substr(0, program.size() + 4), L"\"" + program + L"\" \"");
    EXPECT_EQ(records.messages(L"TRACE"),
              (StringArray{L"CreateProcess[suspended][visible][inherit](" + program + L", " +
                               executor.commandLine() + L") succeeded; PID=" + pid,
                           L"ResumeThread()",
                           L"Process with PID=" + pid + L" terminated. Exit code=2147483649"}));
}

// A job whose children end when its handle closes, so that a failing test leaves
// no child behind.
ScopedHandle killOnCloseJob() {
    // The handle returned is the only one to this unnamed job, so the children in it live no
    // longer than the caller's ScopedHandle. Failures are reported with EXPECT because ASSERT
    // needs a function that returns nothing.
    ScopedHandle job(CreateJobObjectW(nullptr, nullptr));
    EXPECT_TRUE(job);
    // Kill on close is accepted only through the extended structure. The zero initialisation
    // leaves all other limits unset.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    EXPECT_TRUE(SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                        sizeof(limits)));
    return job;
}

TEST(ExecutorStart, ChildJoinsTheJobAndTheCallbackGetsItsProcessHandleOnce) {
    const WideString program = thisExecutablePath();
    const StringArray args = {L"job", L""};
    const ChildEnvironment environment(program, args, 0);
    const ScopedHandle job = killOnCloseJob();
    Executor executor(program);
    // Suspended so that the child is in the job before it runs any code; a child that ran first
    // could start processes of its own outside the job.
    executor.setSuspended(true).setJobObject(job.get());
    executor.arguments() = args;
    int calls = 0;
    BOOL inJob = FALSE;
    WideString pid;
    // The membership is asked for inside the callback, which shows that the assignment is already
    // done when the callback runs. A check after the return would not prove that order.
    executor.setProcessCreatedCallback([&](HANDLE process) {
        ++calls;
        pid = pidText(process);
        EXPECT_TRUE(IsProcessInJob(process, job.get(), &inJob));
    });

    test::LogCapture records;
    EXPECT_EQ(executor.execAndWaitForExit(), 0)
        << childSawOtherArguments << " means the child got other arguments";
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(inJob);
    EXPECT_NE(pid, L"0");
    // The order matters: created, put in the job, and only then resumed.
    EXPECT_EQ(records.messages(L"TRACE"),
              (StringArray{L"CreateProcess[suspended](" + program + L", " + executor.commandLine() +
                               L") succeeded; PID=" + pid,
                           L"AssignProcessToJobObject(PID=" + pid + L")", L"ResumeThread()",
                           L"Process with PID=" + pid + L" terminated. Exit code=0"}));
}

// The hand-over gets the wait once the child runs, may wait on another thread, and
// its result is what the start returns; the records are those of a wait in place.
TEST(ExecutorStart, HandOverGetsTheWaitOnceTheChildRunsAndMayWaitOnAnotherThread) {
    const WideString program = thisExecutablePath();
    const StringArray args = {L"handed over"};
    const ChildEnvironment environment(program, args, 6);
    Executor executor(program);
    executor.setSuspended(true);
    executor.arguments() = args;
    WideString pid;
    executor.setProcessCreatedCallback([&pid](HANDLE process) { pid = pidText(process); });

    test::LogCapture records;
    StringArray seenByHandOver;
    // Written by the waiter thread and read by this one only after join(), which orders the two
    // accesses, so it needs no atomic.
    int waited = 0;
    const int result = executor.execAndWaitForExit([&](const Executor::WaitForChild& wait) {
        // A snapshot taken before the wait: it must hold the start and the resume but no
        // termination, which proves that the child already runs when the hand-over is called.
        seenByHandOver = records.messages(L"TRACE");
        std::thread waiter([&wait, &waited] { waited = wait(); });
        waiter.join();
        // One more than the child's code, so that 7 can only be the hand-over's own result and not
        // the exit code 6 passed through.
        return waited + 1;
    });
    EXPECT_EQ(waited, 6) << childSawOtherArguments << " means the child got other arguments";
    EXPECT_EQ(result, 7);
    EXPECT_EQ(seenByHandOver, (StringArray{L"CreateProcess[suspended](" + program + L", " +
                                               executor.commandLine() + L") succeeded; PID=" + pid,
                                           L"ResumeThread()"}));
    EXPECT_EQ(records.messages(L"TRACE").back(),
              L"Process with PID=" + pid + L" terminated. Exit code=6");
    // The termination is recorded under execAndWaitForExit although the wait ran on another
    // thread.
    EXPECT_EQ(records.functions(L"TRACE"),
              (StringArray{L"Executor::startProcess", L"Executor::execAndWaitForExit",
                           L"Executor::execAndWaitForExit"}));
}

// The plain message of a raised launcher error (without the position prefix).
std::string plainMessage(const std::exception& error) {
    // The cast goes sideways from std::exception to the launcher's error base, which works because
    // the object behind the reference derives from both. For any other exception the result is
    // empty, so a comparison fails instead of crashing.
    const auto* launcherError = dynamic_cast<const JpErrorBase*>(&error);
    return launcherError ? launcherError->plainMessage() : std::string();
}

TEST(ExecutorStart, MissingProgramRaisesCreateProcessFailedWithTheSystemError) {
    const test::TempDir directory;
    const WideString program = directory.path() + L"\\no such dir\\missing.exe";
    Executor executor(program);
    // arguments() returns a reference into the executor, so the assignment at the end of the chain
    // changes the executor itself.
    executor.setInheritHandles(true).arguments() = {L"a b"};
    try {
        executor.execAndWaitForExit();
        FAIL() << "no error raised";
    } catch (const SysError& error) {
        // The program appears twice: first as the application name, then quoted at the head of the
        // command line because of the blanks in "no such dir". The expected text stops before the
        // error number, so the check depends on neither the number nor the system's message.
        const std::string expected =
            tstrings::encodeUtf8(L"CreateProcess[inherit](" + program + L", \"" + program +
                                 L"\" \"a b\") failed. " + L"System error [");
        EXPECT_EQ(plainMessage(error).substr(0, expected.size()), expected);
        EXPECT_NE(plainMessage(error).find("](system error "), std::string::npos);
        // what() adds the position that plainMessage leaves out; here it has to name startProcess,
        // where the error is raised, not the method that was called.
        EXPECT_NE(std::string(error.what()).find(" at Executor::startProcess(): CreateProcess["),
                  std::string::npos)
            << error.what();
    }
}

// The failure names the detached start as such.
TEST(ExecutorStart, FailedDetachedStartSaysSoInItsMessage) {
    const test::TempDir directory;
    const WideString program = directory.path() + L"\\missing.exe";
    Executor executor(program);
    executor.setVisible(true).setDetached(true).setInheritHandles(true);
    try {
        executor.execAndWaitForExit();
        FAIL() << "no error raised";
    } catch (const SysError& error) {
        // The command line equals the bare program path here, which holds as long as the temporary
        // directory's path has no blank that would call for quotes.
        const std::string expected =
            tstrings::encodeUtf8(L"CreateProcess[visible][detached][inherit](" + program + L", " +
                                 program + L") failed.");
        EXPECT_EQ(plainMessage(error).substr(0, expected.size()), expected);
    }
}

// Arguments of one letter each, and a last one that makes the command line of
// the program exactly `length` units long (each argument adds itself and a blank).
StringArray argumentsForLength(const WideString& program, size_t length) {
    // Measured on a real command line, so quotes around the program are counted as well. The
    // length asked for must exceed this by at least 1000, or the unsigned subtraction below wraps
    // around.
    const size_t programLength = Executor(program).commandLine().size();
    const size_t letters = (length - programLength - 1000) / 2;
    StringArray args(letters, L"a");
    // Takes up what the one-letter arguments leave over. With a program of 50 units and a length
    // of 32766 there are 15858 letters using 31716 units, and the last argument gets 999: 50 +
    // 31716 + 1 + 999 = 32766. An odd remainder makes it 1000.
    args.push_back(WideString(length - programLength - 2 * letters - 1, L'b'));
    return args;
}

TEST(ExecutorStart, CommandLineLongerThanWindowsTakesIsRefusedBeforeAnyStart) {
    const test::TempDir directory;
    const WideString program = directory.path() + L"\\missing.exe";
    // The last length allowed, the first one refused, and one far beyond. CreateProcess takes
    // 32767 units with the terminating null, which leaves 32766 for the text.
    for (const size_t length : {32766u, 32767u, 40000u}) {
        SCOPED_TRACE(length);
        Executor executor(program);
        executor.arguments() = argumentsForLength(program, length);
        // Checks the helper's arithmetic first; one unit off would put the case on the wrong side
        // of the limit.
        ASSERT_EQ(executor.commandLine().size(), length);
        test::LogCapture records;
        try {
            executor.execAndWaitForExit();
            FAIL() << "no error raised";
        } catch (const std::runtime_error& error) {
            const std::string message = plainMessage(error);
            if (length <= 32766) {
                // Within the limit the start is tried, and fails for want of a program.
                EXPECT_EQ(message.rfind("CreateProcess(", 0), 0u) << message;
            } else {
                EXPECT_EQ(message, "Cannot start \"" + tstrings::encodeUtf8(program) +
                                       "\": its command line would be " + std::to_string(length) +
                                       " characters long, more than the 32766 that Windows allows");
                EXPECT_NE(std::string(error.what()).find(" at Executor::startProcess(): "),
                          std::string::npos)
                    << error.what();
            }
        }
        // No start succeeded in any of the three cases, so there is no record either; the failure
        // travels in the exception alone.
        EXPECT_TRUE(records.messages(L"TRACE").empty());
    }
}

// Whether the process with this id has ended with the code the executor gives a
// child it abandons. A child that ended and was released no longer opens at all.
testing::AssertionResult endedAsAbandoned(const WideString& pid) {
    const DWORD id = static_cast<DWORD>(std::stoul(pid));
    // Each right has its use below: waiting needs SYNCHRONIZE, the exit code needs the query
    // right, and the clean-up of a child still running needs PROCESS_TERMINATE.
    const ScopedHandle process(OpenProcess(
        SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, id));
    if (!process) {
        // ERROR_INVALID_PARAMETER is how OpenProcess answers for an id that no process has any
        // more. Another error, such as a denied access, says nothing about the child and counts as
        // a failure.
        return GetLastError() == ERROR_INVALID_PARAMETER
                   ? testing::AssertionSuccess() << "gone"
                   : testing::AssertionFailure() << "OpenProcess error " << GetLastError();
    }
    // A bound only so that a child left suspended fails the test instead of hanging it.
    if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 2); // so that the failed test leaves nothing behind
        return testing::AssertionFailure() << "process " << id << " still runs";
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode == 1 ? testing::AssertionSuccess()
                         : testing::AssertionFailure() << "exit code " << exitCode;
}

WideString pidOfCreateRecord(const StringArray& messages) {
    // The id is the last thing in the record, so everything after the marker is taken: "...
    // succeeded; PID=1234" gives "1234". Without such a first record the result is "0", still a
    // number, so that std::stoul in endedAsAbandoned does not throw.
    const WideString marker = L"succeeded; PID=";
    if (messages.empty() || messages.front().find(marker) == WideString::npos) {
        return L"0";
    }
    return messages.front().substr(messages.front().find(marker) + marker.size());
}

TEST(ExecutorStart, FailedJobAssignmentEndsTheChildBeforeRaising) {
    const WideString program = thisExecutablePath();
    const ChildEnvironment environment(program, {}, 0);
    // An event is no job: the assignment fails.
    const ScopedHandle notAJob(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Executor executor(program);
    executor.setSuspended(true).setJobObject(notAJob.get());
    // Has to stay 0: a child that could not be put in its job is never announced to the callback.
    int calls = 0;
    executor.setProcessCreatedCallback([&calls](HANDLE) { ++calls; });

    test::LogCapture records;
    try {
        executor.execAndWaitForExit();
        FAIL() << "no error raised";
    } catch (const SysError& error) {
        EXPECT_EQ(plainMessage(error).rfind("AssignProcessToJobObject() failed. System error [", 0),
                  0u)
            << error.what();
    }
    EXPECT_EQ(calls, 0);
    // The callback never runs here, so the id can come only from the record of the creation.
    const WideString pid = pidOfCreateRecord(records.messages(L"TRACE"));
    // There is no ResumeThread() between the creation and the termination, so the child never ran
    // outside the job it was meant for.
    EXPECT_EQ(
        records.messages(L"TRACE"),
        (StringArray{
            L"CreateProcess[suspended](" + program + L", " + program + L") succeeded; PID=" + pid,
            L"AssignProcessToJobObject(PID=" + pid + L")", L"TerminateProcess(PID=" + pid + L")"}));
    EXPECT_TRUE(endedAsAbandoned(pid));
}

TEST(ExecutorStart, FailingCallbackPassesItsErrorAndEndsTheChild) {
    const WideString program = thisExecutablePath();
    const ChildEnvironment environment(program, {}, 0);
    Executor executor(program);
    executor.setSuspended(true);
    // A duplicate of the test's own, valid whatever the executor does with its handle. While it is
    // open the ended process can still be waited for and its exit code read.
    HANDLE kept = nullptr;
    executor.setProcessCreatedCallback([&kept](HANDLE process) {
        DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &kept, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        throw std::invalid_argument("callback failed");
    });

    try {
        executor.execAndWaitForExit();
        FAIL() << "no error raised";
    } catch (const std::invalid_argument& error) {
        // An exception that is not one of the launcher's has to arrive with its type and text
        // unchanged, after the child has been ended.
        EXPECT_STREQ(error.what(), "callback failed");
    }
    ASSERT_NE(kept, nullptr);
    // Takes over the duplicate, so it is closed on the failing path as well.
    const ScopedHandle child(kept);
    if (WaitForSingleObject(child.get(), 60000) != WAIT_OBJECT_0) {
        TerminateProcess(child.get(), 2); // so that the failed test leaves nothing behind
        FAIL() << "the child was left behind";
    }
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(child.get(), &exitCode));
    // The same code that endedAsAbandoned expects of a child the executor gives up.
    EXPECT_EQ(exitCode, 1u);
}

// Records every message and fails to write the record of a successful start, as
// a record fails when memory runs out.
class StartRecordFails : public LogAppender {
public:
    // The current appender is remembered before this one replaces it, and the destructor puts it
    // back. The logger holds a plain pointer to this object in between, so guards of this kind
    // must end in the reverse order of their creation.
    StartRecordFails() : saved(Logger::instance().currentAppender()) {
        Logger::instance().installAppender(this);
    }
    ~StartRecordFails() { Logger::instance().installAppender(saved); }
    StartRecordFails(const StartRecordFails&) = delete;
    StartRecordFails& operator=(const StartRecordFails&) = delete;

    void append(const LogEntry& entry) override {
        // Stored before the throw, so the test can still read the child's id from the record that
        // failed.
        messages.push_back(entry.message);
        // Only this one record fails. The later one about ending the child gets through, and the
        // test compares it.
        if (entry.message.find(L" succeeded; PID=") != WideString::npos) {
            throw std::runtime_error("record not written");
        }
    }

    StringArray messages;

private:
    LogAppender* saved;
};

TEST(ExecutorStart, FailureRightAfterTheCreationEndsTheSuspendedChild) {
    const WideString program = thisExecutablePath();
    const ChildEnvironment environment(program, {}, 0);
    Executor executor(program);
    executor.setSuspended(true);
    // Installed after the setup, so it sees only the records of the start.
    StartRecordFails records;
    try {
        executor.execAndWaitForExit();
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "record not written");
    }
    const WideString pid = pidOfCreateRecord(records.messages);
    // The exception strikes when the child exists but is still suspended. The list shows that it
    // was ended without ever being resumed; a child left suspended would stay forever.
    EXPECT_EQ(records.messages, (StringArray{L"CreateProcess[suspended](" + program + L", " +
                                                 program + L") succeeded; PID=" + pid,
                                             L"TerminateProcess(PID=" + pid + L")"}));
    EXPECT_TRUE(endedAsAbandoned(pid));
}

} // namespace
