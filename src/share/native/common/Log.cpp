// Log.cpp - the process-wide logger, its default appender and the record format.
#include "Log.h"

#include <cstdio>
#include <new>

#include "FileUtils.h"
#include "SysInfo.h"

namespace {

// Zero-initialised at load time: TRACE as the minimum level, no appender.
Logger theLogger;

// The default appender: records in the stream appender's form on the standard
// output.
class StandardOutputLogAppender : public LogAppender {
public:
    void append(const LogEntry& entry) override {
        StreamLogAppender(&LogPlatform::standardOutput()).append(entry);
    }
};

// The default appender is built in place on first use and never destroyed, so
// records written while the process exits still have a sink.
alignas(StandardOutputLogAppender) unsigned char defaultAppenderStorage[sizeof(
    StandardOutputLogAppender)];
StandardOutputLogAppender* defaultAppender = nullptr;

constexpr size_t processNameCapacity = 260;
wchar_t processNameBuffer[processNameCapacity] = L"Unknown";

enum class NameState { NotStarted = 0, InProgress = 1, Done = 2 };
NameState processNameState = NameState::NotStarted;

// The module's file name, else the program name of the command line. The logger
// must never stand between a failure and its message, so a name that cannot be
// had leaves "Unknown" and raises nothing.
WideString processNameOrUnknown() {
    try {
        return Logger::processNameOf(SysInfo::currentModulePath());
    } catch (...) {
    }
    try {
        const StringArray args = SysInfo::getCommandArgs(SysInfo::KeepProgramName);
        if (!args.empty() && !FileUtils::lastComponent(args[0]).empty()) {
            return Logger::processNameOf(args[0]);
        }
    } catch (...) {
    }
    return L"Unknown";
}

void determineProcessName() {
    const WideString name = processNameOrUnknown();
    name.copy(processNameBuffer, name.size());
    processNameBuffer[name.size()] = L'\0';
}

void setUpProcessName() {
    switch (processNameState) {
    case NameState::InProgress:
        // Asked again while the name is being found: a record of that moment, or
        // every record after a failed set-up, carries an empty name.
        processNameBuffer[0] = L'\0';
        break;
    case NameState::NotStarted:
        processNameState = NameState::InProgress;
        determineProcessName();
        processNameState = NameState::Done;
        break;
    case NameState::Done:
        break;
    }
}

} // namespace

void StandardStream::writeLine(std::string_view bytes) {
    if (target) {
        target->writeLine(bytes);
        return;
    }
    LogPlatform::writeLine(which, bytes);
}

LineSink* StandardStream::redirect(LineSink* newTarget) {
    LineSink* const previous = target;
    target = newTarget;
    return previous;
}

namespace LogPlatform {

// Constant-initialised, so that they are there for records written at any time,
// the process's exit among them.
StandardStream& standardOutput() {
    static StandardStream stream(StandardStream::Which::Output);
    return stream;
}

StandardStream& standardError() {
    static StandardStream stream(StandardStream::Which::Error);
    return stream;
}

} // namespace LogPlatform

Logger& Logger::instance() {
    if (!theLogger.appender) {
        if (!defaultAppender) {
            defaultAppender = new (defaultAppenderStorage) StandardOutputLogAppender();
        }
        theLogger.appender = defaultAppender;
    }
    return theLogger;
}

WideString Logger::processNameOf(const WideString& modulePath) {
    return FileUtils::lastComponent(modulePath).substr(0, processNameCapacity - 1);
}

WideString Logger::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::TRACE:
        return L"TRACE";
    case LogLevel::INFO:
        return L"INFO";
    case LogLevel::WARNING:
        return L"WARNING";
    case LogLevel::ERROR:
        return L"ERROR";
    }
    return L"UNKNOWN";
}

bool Logger::keepsRecords() const {
    return appender->keepsRecords();
}

void Logger::write(LogLevel level, const wchar_t* file, int line, const wchar_t* function,
                   const WideString& message) {
    // The silent appender drops the record unread, so it is not built: the time
    // alone would read the time zone files on the first record of the process.
    if (!keepsRecords()) {
        return;
    }
    // Only a kept record shows the process name: it is worked out for the first.
    setUpProcessName();
    LogEntry entry{};
    entry.time = LogPlatform::localTime();
    entry.processId = LogPlatform::currentProcessId();
    entry.threadId = LogPlatform::currentThreadId();
    entry.processName = processNameBuffer;
    entry.fileName = FileUtils::lastComponent(file ? file : L"");
    entry.function = function ? function : L"";
    entry.levelName = levelName(level);
    entry.line = line;
    entry.message = message;
    appender->append(entry);
}

void StreamLogAppender::append(const LogEntry& entry) {
    const LocalTime& t = entry.time;
    MessageText record;
    record << L"[" << ZeroPadded{t.year, 4} << L"/" << ZeroPadded{t.month, 2} << L"/"
           << ZeroPadded{t.day, 2} << L" " << ZeroPadded{t.hour, 2} << L":"
           << ZeroPadded{t.minute, 2} << L":" << ZeroPadded{t.second, 2} << L"."
           << ZeroPadded{t.millisecond, 3} << L", " << entry.processName << L" (PID: "
           << entry.processId << L", TID: " << entry.threadId << L"), " << entry.fileName << L":"
           << entry.line << L" (" << entry.function << L")]\n\t" << entry.levelName << L": "
           << entry.message;
    sink->writeLine(tstrings::encodeUtf8(record.str()));
}

void TeeLogAppender::append(const LogEntry& entry) {
    if (first) {
        first->append(entry);
    }
    if (second) {
        second->append(entry);
    }
}

WithExtraLogAppender::WithExtraLogAppender(LogAppender& extra)
    : saved(Logger::instance().currentAppender()), tee(saved, &extra) {
    Logger::instance().installAppender(&tee);
}

WithExtraLogAppender::~WithExtraLogAppender() {
    Logger::instance().installAppender(saved);
}

TraceScope::TraceScope(Logger& logger, LogLevel level, const wchar_t* file, int line,
                       const wchar_t* function, const WideString& name)
    : logger(logger), level(level), file(file ? file : L""), line(line),
      function(function ? function : L""), name(name), nameOf(nullptr),
      enabled(logger.isEnabled(level)) {
    enter();
}

TraceScope::TraceScope(Logger& logger, LogLevel level, const wchar_t* file, int line,
                       const WideString& (*nameOf)())
    : logger(logger), level(level), file(file ? file : L""), line(line), nameOf(nameOf),
      enabled(logger.isEnabled(level)) {
    enter();
}

void TraceScope::enter() {
    if (enabled && recordsAreKept()) {
        logger.write(level, file, line, function.c_str(), L"Entering " + name);
    }
}

bool TraceScope::recordsAreKept() {
    if (!logger.keepsRecords()) {
        return false;
    }
    if (nameOf) {
        name = nameOf();
        function = name;
        nameOf = nullptr;
    }
    return true;
}

TraceScope::~TraceScope() {
    if (!enabled) {
        return;
    }
    try {
        if (!recordsAreKept()) {
            return;
        }
        MessageText message;
        message << L"Exiting " << name << L" (entered at "
                << FileUtils::lastComponent(WideString(file)) << L":" << line << L")";
        logger.write(level, file, 0, function.c_str(), message.str());
    } catch (...) {
        // A record that cannot be written is lost; the scope still ends normally.
    }
}
