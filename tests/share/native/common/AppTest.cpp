// Tests of the application runner: results, the failure record, the last-error
// message, the debug switch and the console record format.
#include "app.h"

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "LineCapture.h"

namespace {

// What an extra last-error appender sees: the record and the message that was
// remembered while the record went by.
class LastErrorRecorder : public LogAppender {
public:
    // Holds copies of the texts, because the tests read them after the run is over.
    struct Seen {
        WideString level;
        WideString message;
        std::string lastErrorMsg;
        WideString file;
        WideString function;
    };

    void append(const LogEntry& entry) override {
        // The remembered message has to be read here, while the record goes by: launch forgets it
        // when the run ends, and a later call would give an empty text.
        seen.push_back(
            {entry.levelName, entry.message, app::lastErrorMsg(), entry.fileName, entry.function});
    }

    std::vector<Seen> seen;
};

// The runner installs its appender and leaves it; every test puts the
// logger's appender of before back.
class LoggerGuard {
public:
    // Keeps only a pointer, so the appender of before must outlive the guard.
    LoggerGuard() : saved(Logger::instance().currentAppender()) {}
    ~LoggerGuard() { Logger::instance().installAppender(saved); }
    // A copy would install the saved appender a second time, at the end of its own life.
    LoggerGuard(const LoggerGuard&) = delete;
    LoggerGuard& operator=(const LoggerGuard&) = delete;

private:
    LogAppender* saved;
};

// Collects what is written to the standard error stream while it lives.
class StderrCapture {
public:
    StderrCapture() : captured(LogPlatform::standardError()) {}
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() const { return captured.str(); }

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(captured.str());
        // getline drops the line ends and still returns a last line without one; empty text gives
        // no lines.
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    }

private:
    test::StandardStreamCapture captured;
};

bool startsWith(const std::string& text, const std::string& prefix) {
    // No length check is needed: compare uses what text there is, and a text shorter than the
    // prefix is unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

template <class Text> bool endsWith(const Text& text, const Text& suffix) {
    // The size is checked first, since the unsigned subtraction would wrap around for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The template needs two arguments of the same type, so a std::string with a literal takes this
// overload.
bool endsWith(const std::string& text, const char* suffix) {
    return endsWith(text, std::string(suffix));
}

// A failure message with non-ASCII text, as a path in a message may have.
const char* const plainMessage = "Cannot read C:\\Users\\J\xC3\xBCrgen\\x.cfg";

void succeed() {
    LOG_TRACE(L"launch function runs");
}

// The starting text tells a launch function that never ran from one that ran and found no
// remembered message.
std::string lastErrorMsgDuringTheRun = "not called";

void logThenRaise() {
    // Read before the function logs or raises, so it shows the state at the start of the run.
    lastErrorMsgDuringTheRun = app::lastErrorMsg();
    LOG_ERROR(L"written by the launch function");
    JP_THROW_MESSAGE(L"late failure");
}

void raiseJpError() {
    // The function's name matters: the test looks for "at raiseJpError()" in the record.
    JP_THROW_MESSAGE(tstrings::decodeUtf8(plainMessage));
}

std::string errnoText;

void raisePlainRuntimeError() {
    errno = ENOENT;
    errnoText = runtimeErrorText();
    // Set again because runtimeErrorText or the assignment may have changed errno, and the runner
    // must meet the same error that errnoText describes.
    errno = ENOENT;
    throw std::runtime_error("plain failure");
}

void raiseBadAlloc() {
    throw std::bad_alloc();
}

void raiseBadAllocWhileReading() {
    // The first lambda gives the words for the step and the second is the step. The expected
    // message is "Out of memory while " followed by those words.
    whileDoing(
        JP_SOURCE_POSITION, [] { return WideString(L"reading \"x.cfg\" file"); },
        []() -> int { throw std::bad_alloc(); });
}

void raiseLogicError() {
    throw std::logic_error("logic failure");
}

void raiseInt() {
    // An int is no std::exception, so only a handler for everything can catch it.
    throw 42;
}

class AppLaunch : public ::testing::Test {
protected:
    // Unset for each test, so that a value in the environment of the test run cannot turn logging
    // on.
    AppLaunch() { environment.unset(L"TARVIK_DEBUG"); }

    // Declared first, so the logger's appender is saved before the other members exist and put
    // back after they are gone.
    LoggerGuard loggerGuard;
    test::EnvGuard environment;
    LastErrorRecorder extra;
};

TEST_F(AppLaunch, SuccessReturnsZeroAndTheExtraAppenderSeesNothing) {
    // In the std::nothrow form the outcome is the return value: 0 for success, and 1 for each kind
    // of exception raised in these tests.
    EXPECT_EQ(app::launch(std::nothrow, succeed, &extra), 0);
    EXPECT_TRUE(extra.seen.empty());
    EXPECT_EQ(app::lastErrorMsg(), "");
}

TEST_F(AppLaunch, JpErrorGivesOneErrorRecordWithThePlainMessageRemembered) {
    EXPECT_EQ(app::launch(std::nothrow, raiseJpError, &extra), 1);
    ASSERT_EQ(extra.seen.size(), 1u);
    EXPECT_EQ(extra.seen[0].level, L"ERROR");
    const std::string message = tstrings::encodeUtf8(extra.seen[0].message);
    // The record quotes the composed message, with the place of the throw in this source; the
    // remembered message checked below is the plain text without it.
    EXPECT_TRUE(startsWith(message, "Exception with message 'AppTest.cpp(")) << message;
    EXPECT_NE(message.find(") at raiseJpError(): "), std::string::npos) << message;
    // The record and the remembered message both carry the text as written.
    EXPECT_TRUE(endsWith(extra.seen[0].message,
                         tstrings::decodeUtf8(plainMessage) + WideString(L"' caught")));
    EXPECT_EQ(extra.seen[0].lastErrorMsg, plainMessage);
    EXPECT_EQ(app::lastErrorMsg(), "") << "the message is forgotten when the run ends";
}

TEST_F(AppLaunch, PlainRuntimeErrorRemembersTheRuntimeErrorText) {
    EXPECT_EQ(app::launch(std::nothrow, raisePlainRuntimeError, &extra), 1);
    ASSERT_EQ(extra.seen.size(), 1u);
    EXPECT_EQ(extra.seen[0].level, L"ERROR");
    EXPECT_EQ(extra.seen[0].message, L"Exception with message 'plain failure' caught");
    // Without this, two empty texts would pass the next comparison.
    EXPECT_FALSE(errnoText.empty());
    EXPECT_EQ(extra.seen[0].lastErrorMsg, errnoText);
}

TEST_F(AppLaunch, OtherExceptionsAreUnknownErrors) {
    // A std::logic_error is treated like a thrown int: its own text "logic failure" appears
    // neither in the record nor in the remembered message.
    for (const LaunchFunction raise : {raiseLogicError, raiseInt}) {
        // A recorder of its own for each exception, so that one record is expected every time.
        LastErrorRecorder recorder;
        EXPECT_EQ(app::launch(std::nothrow, raise, &recorder), 1);
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0].level, L"ERROR");
        EXPECT_EQ(recorder.seen[0].message, L"Unknown exception caught");
        EXPECT_EQ(recorder.seen[0].lastErrorMsg, "Unknown error");
    }
}

// Memory running out is told as such, never as an unknown error: by the runner
// where the step did not name itself, by the step where it did.
TEST_F(AppLaunch, MemoryRunningOutSaysSoAndWhatWasBeingDone) {
    const struct {
        LaunchFunction raise;
        const char* message;
    } cases[] = {
        {raiseBadAlloc, "Out of memory while starting the application"},
        {raiseBadAllocWhileReading, "Out of memory while reading \"x.cfg\" file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        LastErrorRecorder recorder;
        EXPECT_EQ(app::launch(std::nothrow, c.raise, &recorder), 1);
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0].level, L"ERROR");
        EXPECT_EQ(recorder.seen[0].lastErrorMsg, c.message);
        const std::string record = tstrings::encodeUtf8(recorder.seen[0].message);
        EXPECT_TRUE(startsWith(record, "Exception with message '")) << record;
        EXPECT_NE(record.find(c.message), std::string::npos) << record;
    }
}

TEST_F(AppLaunch, FailureRecordIsPositionedInTheRunner) {
    EXPECT_EQ(app::launch(std::nothrow, raiseLogicError, &extra), 1);
    ASSERT_EQ(extra.seen.size(), 1u);
    // The record is placed where the exception was caught, not where it was thrown.
    EXPECT_EQ(extra.seen[0].function, L"app::launch");
    EXPECT_EQ(extra.seen[0].file, L"app.cpp");
}

TEST_F(AppLaunch, RecordsOfTheLaunchFunctionDoNotReachTheExtraAppender) {
    EXPECT_EQ(app::launch(std::nothrow, logThenRaise, &extra), 1);
    // Empty rather than "not called": the function ran, and nothing was remembered yet.
    EXPECT_EQ(lastErrorMsgDuringTheRun, "");
    // The only record is the runner's own about the failure. The error logged by the launch
    // function is not among them, although it has the same level.
    ASSERT_EQ(extra.seen.size(), 1u);
    EXPECT_EQ(extra.seen[0].lastErrorMsg, "late failure");
}

TEST_F(AppLaunch, RecordsAfterTheRunNoLongerReachTheExtraAppender) {
    EXPECT_EQ(app::launch(std::nothrow, raiseJpError, &extra), 1);
    LOG_ERROR(L"after the run");
    // The extra appender is still alive, but the count stays at the one failure record.
    EXPECT_EQ(extra.seen.size(), 1u);
}

TEST_F(AppLaunch, WithoutExtraAppenderTheMessageGoesToStandardError) {
    // The capture must exist before the run, since the message is written during launch.
    StderrCapture stderrCapture;
    EXPECT_EQ(app::launch(std::nothrow, raiseJpError, nullptr), 1);
    EXPECT_EQ(stderrCapture.text(), std::string(plainMessage) + "\n");
}

TEST_F(AppLaunch, UnknownErrorGoesToStandardError) {
    StderrCapture stderrCapture;
    EXPECT_EQ(app::launch(std::nothrow, raiseLogicError, nullptr), 1);
    EXPECT_EQ(stderrCapture.text(), "Unknown error\n");
}

TEST_F(AppLaunch, OnlyTheExactTextTrueRequestsLogging) {
    EXPECT_FALSE(app::isLoggingRequested());
    // The value is compared exactly: other letter case, blanks around it and other usual words for
    // yes all leave logging off.
    const struct {
        const wchar_t* value;
        bool requested;
    } cases[] = {
        {L"true", true},   {L"TRUE", false},  {L"True", false}, {L"1", false},
        {L" true", false}, {L"true ", false}, {L"", false},     {L"yes", false},
    };
    for (const auto& c : cases) {
        environment.set(L"TARVIK_DEBUG", c.value);
        EXPECT_EQ(app::isLoggingRequested(), c.requested) << "TARVIK_DEBUG=" << c.value;
    }
}

TEST_F(AppLaunch, WithoutDebugNothingButTheMessageReachesStandardError) {
    for (const wchar_t* value : {L"TRUE", L"1", L" true"}) {
        environment.set(L"TARVIK_DEBUG", value);
        {
            // Each run has a capture in a block of its own, so the first ends before the second
            // begins and neither text holds output of the other run.
            StderrCapture stderrCapture;
            EXPECT_EQ(app::launch(std::nothrow, succeed, nullptr), 0);
            EXPECT_EQ(stderrCapture.text(), "") << "TARVIK_DEBUG=" << value;
        }
        {
            StderrCapture stderrCapture;
            EXPECT_EQ(app::launch(std::nothrow, raiseJpError, nullptr), 1);
            EXPECT_EQ(stderrCapture.text(), std::string(plainMessage) + "\n")
                << "TARVIK_DEBUG=" << value;
        }
    }
}

TEST_F(AppLaunch, DebugSuccessWritesConsoleLinesAndNoErrorLine) {
    environment.set(L"TARVIK_DEBUG", L"true");
    StderrCapture stderrCapture;
    EXPECT_EQ(app::launch(std::nothrow, succeed, &extra), 0);
    const std::vector<std::string> lines = stderrCapture.lines();
    // Three records: the runner entering, the one of the launch function, and the runner leaving.
    ASSERT_EQ(lines.size(), 3u) << stderrCapture.text();
    EXPECT_TRUE(startsWith(lines[0], "[TRACE] app.cpp:")) << lines[0];
    EXPECT_TRUE(endsWith(lines[0], ": Entering app::launch")) << lines[0];
    EXPECT_TRUE(startsWith(lines[1], "[TRACE] AppTest.cpp:")) << lines[1];
    EXPECT_TRUE(endsWith(lines[1], ": launch function runs")) << lines[1];
    // The exit record has line 0 and names the entering line.
    const std::string enteredAt = lines[0].substr(8, lines[0].find(": Entering") - 8);
    // The prefix "[TRACE] " is 8 characters long, so what lies between it and ": Entering" is the
    // place: "[TRACE] app.cpp:57: Entering app::launch" would give "app.cpp:57".
    EXPECT_EQ(lines[2], "[TRACE] app.cpp:0: Exiting app::launch (entered at " + enteredAt + ")");
    // Debug output goes to the console alone; with no failure the extra appender still gets
    // nothing.
    EXPECT_TRUE(extra.seen.empty());
}

TEST_F(AppLaunch, DebugFailureWritesTheErrorLineThenTheMessage) {
    environment.set(L"TARVIK_DEBUG", L"true");
    StderrCapture stderrCapture;
    EXPECT_EQ(app::launch(std::nothrow, raiseJpError, nullptr), 1);
    const std::vector<std::string> lines = stderrCapture.lines();
    // The order is fixed: entering, the error record, the plain message, leaving. The message
    // comes before the exit record because it is written while the run is still in progress.
    ASSERT_EQ(lines.size(), 4u) << stderrCapture.text();
    EXPECT_TRUE(endsWith(lines[0], ": Entering app::launch")) << lines[0];
    EXPECT_TRUE(startsWith(lines[1], "[ERROR] app.cpp:")) << lines[1];
    EXPECT_NE(lines[1].find(": Exception with message 'AppTest.cpp("), std::string::npos)
        << lines[1];
    // The message for the user is a bare line, without the level and place that records have.
    EXPECT_EQ(lines[2], plainMessage);
    EXPECT_TRUE(startsWith(lines[3], "[TRACE] app.cpp:0: Exiting app::launch")) << lines[3];
}

TEST_F(AppLaunch, DebugRecordsAfterTheRunStillGoToTheConsole) {
    environment.set(L"TARVIK_DEBUG", L"true");
    StderrCapture stderrCapture;
    EXPECT_EQ(app::launch(std::nothrow, raiseLogicError, &extra), 1);
    // The character outside ASCII checks the encoding as well: it must arrive as the UTF-8 bytes
    // C3 A4.
    LOG_WARNING(L"after the run \u00e4");
    const std::vector<std::string> lines = stderrCapture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(startsWith(lines.back(), "[WARNING] AppTest.cpp:")) << lines.back();
    EXPECT_TRUE(endsWith(lines.back(), ": after the run \xC3\xA4")) << lines.back();
    // The late warning reached the console but not the extra appender, which saw the failure
    // record alone.
    EXPECT_EQ(extra.seen.size(), 1u);
}

} // namespace
