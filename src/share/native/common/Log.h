// Log.h - the process-wide logger, its records and sinks, and the log statements.
#pragma once

#include <cstdint>
#include <string_view>

#include "MessageText.h"
#include "SourcePosition.h"
#include "tstrings.h"

enum class LogLevel : std::int32_t { TRACE = 0, INFO = 1, WARNING = 2, ERROR = 3 };

// The platform's local time: year, month, day of week, day, hour, minute,
// second, millisecond.
struct LocalTime {
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t dayOfWeek;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t millisecond;
};

// One record, alive only during one Logger::write call.
struct LogEntry {
    LocalTime time;
    std::uint32_t threadId;
    std::uint32_t processId;
    const wchar_t* processName; // the process-wide name buffer, not a copy
    WideString levelName;
    WideString fileName;
    std::int32_t line;
    WideString function;
    WideString message;
};

class LogAppender {
public:
    virtual void append(const LogEntry& entry) = 0;
    // False for an appender that drops every record unread: the logger then builds
    // none.
    virtual bool keepsRecords() const { return true; }

protected:
    // Appenders are owned where they are made, never deleted through this base.
    ~LogAppender() = default;
};

// Where records and messages leave the program: whole lines of narrow text
// (UTF-8), each one followed by a line feed.
class LineSink {
public:
    virtual void writeLine(std::string_view bytes) = 0;

protected:
    // Sinks are owned where they are made, never deleted through this base.
    ~LineSink() = default;
};

// Writes two-line records to a line sink:
// "[2024/03/07 14:05:09.042, MyApp.exe (PID: 512, TID: 734), Launcher:74 (run)]"
// followed by a line holding a tab and "TRACE: Entering run".
class StreamLogAppender : public LogAppender {
public:
    explicit StreamLogAppender(LineSink* sink) : sink(sink) {}
    void append(const LogEntry& entry) override;

private:
    LineSink* sink;
};

class TeeLogAppender : public LogAppender {
public:
    TeeLogAppender(LogAppender* first, LogAppender* second) : first(first), second(second) {}
    void append(const LogEntry& entry) override;

private:
    LogAppender* first;
    LogAppender* second;
};

class NopLogAppender : public LogAppender {
public:
    void append(const LogEntry&) override {}
    bool keepsRecords() const override { return false; }
};

class Logger {
public:
    // The logger, with its default appender set up on first use; the process name
    // is worked out for the first record that is kept.
    // Installing a null appender makes the next call restore the default.
    static Logger& instance();

    bool isEnabled(LogLevel level) const {
        return static_cast<std::int32_t>(level) >= static_cast<std::int32_t>(minimumLevel);
    }

    // False while the silent appender is current: records are dropped unread, so
    // nothing that only a record shows needs to be worked out.
    bool keepsRecords() const;

    // Hands one record to the current appender; does not test the level.
    void write(LogLevel level, const wchar_t* file, int line, const wchar_t* function,
               const WideString& message);

    LogAppender* currentAppender() const { return appender; }
    void installAppender(LogAppender* newAppender) { appender = newAppender; }

    static WideString levelName(LogLevel level);

    // The process name that records show for a module file path.
    static WideString processNameOf(const WideString& modulePath);

private:
    LogLevel minimumLevel;
    LogAppender* appender;
};

// Adds an extra sink for a stretch of time: installs a tee of the current
// appender and the extra one, and puts the saved appender back when destroyed.
class WithExtraLogAppender {
public:
    explicit WithExtraLogAppender(LogAppender& extra);
    ~WithExtraLogAppender();
    WithExtraLogAppender(const WithExtraLogAppender&) = delete;
    WithExtraLogAppender& operator=(const WithExtraLogAppender&) = delete;

private:
    LogAppender* saved;
    TeeLogAppender tee;
};

// Writes "Entering <name>" now and "Exiting <name> (entered at File:Line)" with
// line 0 when it goes, if the level was enabled when it was made.
class TraceScope {
public:
    TraceScope(Logger& logger, LogLevel level, const wchar_t* file, int line,
               const wchar_t* function, const WideString& name);
    // A scope named after its function, whose name `nameOf` works out: asked only
    // when a record is kept.
    TraceScope(Logger& logger, LogLevel level, const wchar_t* file, int line,
               const WideString& (*nameOf)());
    ~TraceScope();
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    void enter();
    // Whether the logger keeps records now; the name is known when it does.
    bool recordsAreKept();

    Logger& logger;
    LogLevel level;
    // Kept as given, not copied: the macros pass the literal of the source file.
    const wchar_t* file;
    int line;
    WideString function;
    WideString name;
    const WideString& (*nameOf)();
    bool enabled;
};

// One of the process's standard streams: the C library's standard output or
// error, written a line at a time and flushed after each line (the runner on
// Windows reopens them onto a console). Tests send the lines elsewhere.
class StandardStream : public LineSink {
public:
    enum class Which { Output, Error };
    constexpr explicit StandardStream(Which which) : which(which) {}
    void writeLine(std::string_view bytes) override;

    // Sends the lines to `target` from now on, or to the stream again when it is
    // null; returns the sink that had them before (null: the stream).
    LineSink* redirect(LineSink* target);

private:
    Which which;
    LineSink* target = nullptr;
};

// Platform facts of a record (implemented per platform), and the process's
// standard output and error that records and messages are written to.
namespace LogPlatform {
LocalTime localTime();
std::uint32_t currentProcessId();
std::uint32_t currentThreadId();
StandardStream& standardOutput();
StandardStream& standardError();
// Writes the line and a line feed to the C library's standard output or error and
// flushes it. The stream is asked at each line: the runner may have reopened it.
void writeLine(StandardStream::Which which, std::string_view line);
} // namespace LogPlatform

#define JP_WIDEN2(text) L##text
#define JP_WIDEN(text) JP_WIDEN2(text)
#define JP_WIDE_FILE JP_WIDEN(__FILE__)

// The function name of the enclosing function, worked out once per statement:
// a statement inside a loop would otherwise parse the signature every time. The
// text is never freed, so statements that run while the process exits still
// have it.
#define JP_CACHED_NAME_OF(signature)                                                               \
    ([](const char* jpSignature_) -> const WideString& {                                           \
        static const WideString* const jpName_ =                                                   \
            new WideString(::tstrings::widen(::qualifiedFunctionName(jpSignature_)));              \
        return *jpName_;                                                                           \
    }(signature))
#define JP_CACHED_FUNCTION_NAME JP_CACHED_NAME_OF(__PRETTY_FUNCTION__)

// Whether a statement at `level` makes a record: its level is enabled, and the
// current appender keeps records. The silent appender would drop the record
// unread, so its message is not built: a start that logs nothing composes no
// message at all.
#define JP_MAKES_RECORD(logger, level) ((logger).isEnabled(level) && (logger).keepsRecords())

// The log statement: the message is built only when a record is made.
// `message` is anything a MessageText takes.
#define JP_LOG(level, message)                                                                     \
    do {                                                                                           \
        ::Logger& jpLogger_ = ::Logger::instance();                                                \
        if (JP_MAKES_RECORD(jpLogger_, level)) {                                                   \
            ::MessageText jpText_;                                                                 \
            jpText_ << message;                                                                    \
            jpLogger_.write(level, JP_WIDE_FILE, __LINE__, JP_CACHED_FUNCTION_NAME.c_str(),        \
                            jpText_.str());                                                        \
        }                                                                                          \
    } while (false)

// The same statement for a message that is one wide text expression, handed over
// without composing it again; statements that run once per value of a large input
// use this form.
#define JP_LOG_TEXT(level, text)                                                                   \
    do {                                                                                           \
        ::Logger& jpLogger_ = ::Logger::instance();                                                \
        if (JP_MAKES_RECORD(jpLogger_, level)) {                                                   \
            jpLogger_.write(level, JP_WIDE_FILE, __LINE__, JP_CACHED_FUNCTION_NAME.c_str(), text); \
        }                                                                                          \
    } while (false)

#define LOG_TRACE(message) JP_LOG(::LogLevel::TRACE, message)
#define LOG_TRACE_TEXT(text) JP_LOG_TEXT(::LogLevel::TRACE, text)
#define LOG_WARNING(message) JP_LOG(::LogLevel::WARNING, message)
#define LOG_ERROR(message) JP_LOG(::LogLevel::ERROR, message)

#define JP_CONCAT2(a, b) a##b
#define JP_CONCAT(a, b) JP_CONCAT2(a, b)

// A TraceScope named after the enclosing function, whose name is worked out when
// a record is kept.
#define LOG_TRACE_FUNCTION()                                                                       \
    static const char* const JP_CONCAT(jpTraceSignature_, __LINE__) = __PRETTY_FUNCTION__;         \
    ::TraceScope JP_CONCAT(jpTraceScope_, __LINE__)(                                               \
        ::Logger::instance(), ::LogLevel::TRACE, JP_WIDE_FILE, __LINE__,                           \
        []() -> const WideString& {                                                                \
            return JP_CACHED_NAME_OF(JP_CONCAT(jpTraceSignature_, __LINE__));                      \
        })
