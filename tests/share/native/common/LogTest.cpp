// Tests of the logger, its appenders, the record format and TraceScope.
#include "Log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "LineCapture.h"
#include "LogCapture.h"

namespace {

// Follows a log statement from its macro to the appender: the statement composes its message if a
// record would be kept, the Logger completes the entry, and the installed appender writes it.
// Logger::instance() is shared by the whole process, so an appender installed by a test has to be
// replaced again before it is destroyed. The format tests go round the Logger and hand
// fixedEntry's fixed time and ids straight to an appender, so the output can be compared whole.
// The third time value, 4, is not printed: 2024, 3, 4, 7 shows as 2024/03/07.
LogEntry fixedEntry(const wchar_t* processName) {
    LogEntry entry{};
    entry.time = LocalTime{2024, 3, 4, 7, 14, 5, 9, 42};
    entry.processId = 512;
    entry.threadId = 734;
    entry.processName = processName;
    entry.levelName = L"TRACE";
    entry.fileName = L"Launcher";
    entry.line = 74;
    entry.function = L"run";
    entry.message = L"Entering run";
    return entry;
}

TEST(Log, StreamRecordHasTheExactTwoLineFormat) {
    test::StringLineSink out;
    StreamLogAppender appender(&out);
    appender.append(fixedEntry(L"MyApp.exe"));
    EXPECT_EQ(out.str(), "[2024/03/07 14:05:09.042, MyApp.exe (PID: 512, TID: 734), Launcher:74 "
                         "(run)]\n\tTRACE: Entering run\n");
}

TEST(Log, StreamRecordPadsAndEncodesAsUtf8) {
    test::StringLineSink out;
    StreamLogAppender appender(&out);
    LogEntry entry = fixedEntry(L"");
    // Short numbers are padded to their column: 987 becomes 0987 and 5 milliseconds become 005.
    // The empty names set around it leave their punctuation in place.
    entry.time = LocalTime{987, 12, 0, 31, 0, 0, 0, 5};
    entry.line = -3;
    entry.fileName = L"";
    entry.message = L"\u00e4\u20ac";
    // Larger than a signed 32-bit number can hold, so an id printed as signed would come out
    // negative.
    entry.processId = 4000000000u;
    appender.append(entry);
    EXPECT_EQ(out.str(), "[0987/12/31 00:00:00.005,  (PID: 4000000000, TID: 734), :-3 "
                         "(run)]\n\tTRACE: \xC3\xA4\xE2\x82\xAC\n");
}

TEST(Log, LevelNames) {
    EXPECT_EQ(Logger::levelName(LogLevel::TRACE), L"TRACE");
    EXPECT_EQ(Logger::levelName(LogLevel::INFO), L"INFO");
    EXPECT_EQ(Logger::levelName(LogLevel::WARNING), L"WARNING");
    EXPECT_EQ(Logger::levelName(LogLevel::ERROR), L"ERROR");
    EXPECT_EQ(Logger::levelName(static_cast<LogLevel>(7)), L"UNKNOWN");
}

TEST(Log, WriteFillsTheEntryFromTheStatement) {
    test::LogCapture capture;
    // A level outside the enumeration is still written, named UNKNOWN, and the directories are cut
    // from the file name.
    Logger::instance().write(static_cast<LogLevel>(7), L"dir/sub/Source.cpp", 12, L"Foo::bar",
                             L"text");
    ASSERT_EQ(capture.records().size(), 1u);
    const auto& record = capture.records()[0];
    EXPECT_EQ(record.level, L"UNKNOWN");
    EXPECT_EQ(record.file, L"Source.cpp");
    EXPECT_EQ(record.line, 12);
    EXPECT_EQ(record.function, L"Foo::bar");
    EXPECT_EQ(record.message, L"text");
}

TEST(Log, ProcessNameIsTheModuleBaseNameCutTo259Units) {
    const WideString longName(300, L'n');
    // The directory goes first and the length is cut afterwards. In the other order, "dir/" would
    // use up four of the 259 units and leave 255.
    EXPECT_EQ(Logger::processNameOf(L"dir/" + longName), WideString(259, L'n'));
    EXPECT_EQ(Logger::processNameOf(L"dir/launcher_tests.exe"), L"launcher_tests.exe");
    // Records of this process carry the test program's name.
    test::StringLineSink out;
    StreamLogAppender appender(&out);
    // The stream and its appender are locals of this test, so the saved appender must be back in
    // place before they end.
    LogAppender* saved = Logger::instance().currentAppender();
    Logger::instance().installAppender(&appender);
    Logger::instance().write(LogLevel::TRACE, L"F", 1, L"f", L"m");
    Logger::instance().installAppender(saved);
    EXPECT_NE(out.str().find(", launcher_tests"), std::string::npos) << out.str();
}

TEST(Log, NullAppenderFallsBackToStandardOutput) {
    LogAppender* saved = Logger::instance().currentAppender();
    std::string captured;
    {
        // The text is copied out before the capture ends, and the checks run after the block,
        // outside the captured output.
        const test::StandardStreamCapture capture(LogPlatform::standardOutput());
        Logger::instance().installAppender(nullptr);
        LOG_TRACE(L"to standard output " << 42);
        captured = capture.str();
    }
    Logger::instance().installAppender(saved);
    EXPECT_NE(captured.find("\tTRACE: to standard output 42\n"), std::string::npos) << captured;
}

// The level stays enabled (the minimum level is TRACE), but the silent appender
// would drop the record unread: its message is not built. An appender that keeps
// records gets the message built once.
TEST(Log, StatementsBuildTheirMessageOnlyForAnAppenderThatKeepsRecords) {
    NopLogAppender nop;
    LogAppender* saved = Logger::instance().currentAppender();
    Logger::instance().installAppender(&nop);
    // Counts how often a message expression is evaluated. The increments stand inside the
    // messages, so a statement that skips building its message leaves the count alone.
    int evaluated = 0;
    LOG_TRACE(L"counted " << ++evaluated);
    LOG_TRACE_TEXT(L"counted " + std::to_wstring(++evaluated));
    Logger::instance().installAppender(saved);
    EXPECT_TRUE(Logger::instance().isEnabled(LogLevel::TRACE));
    EXPECT_EQ(evaluated, 0);
    test::LogCapture capture;
    LOG_TRACE(L"counted " << ++evaluated);
    LOG_TRACE_TEXT(L"counted " + std::to_wstring(++evaluated));
    EXPECT_EQ(evaluated, 2);
    EXPECT_EQ(capture.messages(L"TRACE"), (std::vector<WideString>{L"counted 1", L"counted 2"}));
}

TEST(Log, TeeWritesFirstThenSecondAndSkipsNull) {
    test::RecordingAppender first, second;
    TeeLogAppender tee(&first, &second);
    // A tee with one null side still passes records to the other, so second gets one record from
    // each tee and first gets one in total.
    TeeLogAppender half(nullptr, &second);
    tee.append(fixedEntry(L"x"));
    half.append(fixedEntry(L"x"));
    EXPECT_EQ(first.records.size(), 1u);
    EXPECT_EQ(second.records.size(), 2u);
}

TEST(Log, WithExtraLogAppenderRestoresTheSavedAppender) {
    test::LogCapture capture;
    test::RecordingAppender extra;
    test::RecordingAppender other;
    {
        WithExtraLogAppender with(extra);
        LOG_WARNING(L"both");
        // Left installed on purpose: the end of the scope must put back the appender saved at its
        // start, whichever one is current by then. The next warning therefore reaches capture, and
        // neither extra nor other.
        Logger::instance().installAppender(&other);
    }
    LOG_WARNING(L"only the saved one");
    EXPECT_EQ(capture.messages(L"WARNING"),
              (std::vector<WideString>{L"both", L"only the saved one"}));
    EXPECT_EQ(extra.records.size(), 1u);
    EXPECT_TRUE(other.records.empty());
}

void traced() {
    LOG_TRACE_FUNCTION();
}

// Opens its scope while records are dropped and keeps them from then on.
int tracedWhileRecordsStartBeingKept(test::LogCapture*& capture) {
    // The returned line is that of this macro, counted back from the return statement, so no line
    // may be added between here and the return. The capture is created on the heap and passed to
    // the caller, who deletes it: a local one would be destroyed before this scope, which was
    // opened earlier, and would miss the exit record.
    LOG_TRACE_FUNCTION();
    capture = new test::LogCapture();
    return __LINE__ - 2;
}

// Holds one statement of each form, streamed and ready-made text, in member functions, so the
// expected names carry the class.
struct Speaker {
    void say(int round) const { LOG_TRACE(L"stream " << round); }
    void sayText(const WideString& text) const { LOG_TRACE_TEXT(L"text " + text); }
};

// The two calls in the test instantiate this separately, for int and for const wchar_t*. Both
// records give the bare name, without template arguments.
template <class T> void sayTemplated(T value) {
    LOG_WARNING(L"templated " << value);
}

// Each statement works its function name out once; every later run of it, and
// each instantiation of a template, still names the function it stands in.
TEST(Log, StatementsNameTheirFunctionOnEveryRun) {
    test::LogCapture capture;
    const Speaker speaker;
    // The second round runs the same statements again, when their function names have already been
    // worked out.
    for (int round = 0; round < 2; ++round) {
        speaker.say(round);
        speaker.sayText(std::to_wstring(round));
    }
    sayTemplated(1);
    sayTemplated(L"two");
    const auto& records = capture.records();
    ASSERT_EQ(records.size(), 6u);
    const wchar_t* const expected[][2] = {
        {L"Speaker::say", L"stream 0"},    {L"Speaker::sayText", L"text 0"},
        {L"Speaker::say", L"stream 1"},    {L"Speaker::sayText", L"text 1"},
        {L"sayTemplated", L"templated 1"}, {L"sayTemplated", L"templated two"},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].function, expected[i][0]) << i;
        EXPECT_EQ(records[i].message, expected[i][1]) << i;
        EXPECT_EQ(records[i].file, L"LogTest.cpp") << i;
    }
    EXPECT_EQ(records[1].level, L"TRACE");
    EXPECT_EQ(records[4].level, L"WARNING");
}

// A statement that ran while records were dropped still names its function
// once records are kept.
TEST(Log, StatementsNameTheirFunctionAfterRunningSilently) {
    const Speaker speaker;
    NopLogAppender nop;
    LogAppender* saved = Logger::instance().currentAppender();
    Logger::instance().installAppender(&nop);
    EXPECT_FALSE(Logger::instance().keepsRecords());
    // These runs are dropped. A statement that remembered an empty name from them would show it in
    // the records checked below.
    speaker.say(0);
    speaker.sayText(L"0");
    Logger::instance().installAppender(saved);
    test::LogCapture capture;
    EXPECT_TRUE(Logger::instance().keepsRecords());
    speaker.say(1);
    speaker.sayText(L"1");
    EXPECT_EQ(capture.functions(L"TRACE"),
              (std::vector<WideString>{L"Speaker::say", L"Speaker::sayText"}));
}

// Logs while the caller's message is still being composed. The inner record is complete first, so
// it comes before the outer one in the expected list.
int loggedSeven() {
    LOG_TRACE(L"inner " << 7);
    return 7;
}

// A message is composed in a text of its own, in the form a wide stream in its
// default format gives, and a message that logs while it is composed does not
// disturb the one around it.
TEST(Log, EachMessageIsComposedOnItsOwnInTheDefaultStreamForm) {
    test::LogCapture capture;
    // Covers the stream defaults: true shows as 1, a narrow character is widened, and the largest
    // 64-bit value keeps all its digits.
    LOG_TRACE(255 << L" " << true << L" " << -7 << L" " << 'c' << L'w' << "n"
                  << std::uint64_t(18446744073709551615ull));
    LOG_TRACE(L"outer " << loggedSeven() << L" " << 255);
    // The form of a pointer differs between C++ libraries, so the expected text is taken from a
    // stream in the same build.
    std::wostringstream pointer;
    pointer << static_cast<const void*>(&capture);
    LOG_WARNING(L"at " << static_cast<const void*>(&capture));
    EXPECT_EQ(
        capture.messages(L"TRACE"),
        (std::vector<WideString>{L"255 1 -7 cwn18446744073709551615", L"inner 7", L"outer 7 255"}));
    EXPECT_EQ(capture.messages(L"WARNING"), std::vector<WideString>{L"at " + pointer.str()});
}

TEST(Log, TraceScopeWritesEntryAndExitRecords) {
    test::LogCapture capture;
    const int line = __LINE__ + 1;
    {
        // The block ends the scope before traced() is called, so its entry and exit are records 0
        // and 1, and those of traced() are 2 and 3.
        TraceScope scope(Logger::instance(), LogLevel::TRACE, L"src/Foo.cpp", line, L"Foo::f",
                         L"Foo::f");
    }
    traced();
    const auto& records = capture.records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].message, L"Entering Foo::f");
    EXPECT_EQ(records[0].line, line);
    EXPECT_EQ(records[1].message,
              L"Exiting Foo::f (entered at Foo.cpp:" + std::to_wstring(line) + L")");
    // The exit record has 0 as its own line; the line of the entry is given in the message.
    EXPECT_EQ(records[1].line, 0);
    EXPECT_EQ(records[1].file, L"Foo.cpp");
    EXPECT_EQ(records[2].message, L"Entering traced");
    EXPECT_EQ(records[2].function, L"traced");
    EXPECT_EQ(records[3].line, 0);
}

// The scope's name is worked out when its first record is kept: an exit record
// after an entry that was dropped still names the function.
TEST(Log, TraceScopeNamesItsFunctionWhenRecordsStartBeingKept) {
    NopLogAppender nop;
    LogAppender* saved = Logger::instance().currentAppender();
    Logger::instance().installAppender(&nop);
    test::LogCapture* capture = nullptr;
    const int line = tracedWhileRecordsStartBeingKept(capture);
    // A copy, because the records belong to the capture deleted on the next line.
    const std::vector<test::RecordingAppender::Record> records = capture->records();
    delete capture;
    // Installed last, so that the saved appender is the one left in place and the local nop is no
    // longer in use when it is destroyed.
    Logger::instance().installAppender(saved);
    // The entry was dropped, so the exit is the one record, and the function name had to be worked
    // out for it.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, L"Exiting tracedWhileRecordsStartBeingKept (entered at "
                                  L"LogTest.cpp:" +
                                      std::to_wstring(line) + L")");
    EXPECT_EQ(records[0].function, L"tracedWhileRecordsStartBeingKept");
    EXPECT_EQ(records[0].line, 0);
}

} // namespace
