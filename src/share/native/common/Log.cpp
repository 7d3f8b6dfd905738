// Log.cpp - the process-wide logger, its default appender and the record format.
#include "Log.h"

#include <new>
#include <typeinfo>

#include "FileUtils.h"
#include "SysInfo.h"

namespace {

// Zero-initialised at load time: TRACE as the minimum level, no appender.
Logger theLogger;

// The default appender is built in place on first use and never destroyed, so
// records written while the process exits still have a sink.
alignas(StreamLogAppender) unsigned char defaultAppenderStorage[sizeof(StreamLogAppender)];
StreamLogAppender* defaultAppender = nullptr;

constexpr size_t processNameCapacity = 260;
wchar_t processNameBuffer[processNameCapacity] = L"Unknown";

enum class NameState { NotStarted = 0, InProgress = 1, Done = 2 };
NameState processNameState = NameState::NotStarted;

void determineProcessName() {
    const WideString name = Logger::processNameOf(SysInfo::currentModulePath());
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

Logger& Logger::instance() {
    if (!theLogger.appender) {
        if (!defaultAppender) {
            defaultAppender =
                new (defaultAppenderStorage) StreamLogAppender(&LogPlatform::standardOutput());
        }
        theLogger.appender = defaultAppender;
    }
    setUpProcessName();
    return theLogger;
}

const wchar_t* Logger::processName() {
    return processNameBuffer;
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

void Logger::write(LogLevel level, const wchar_t* file, int line, const wchar_t* function,
                   const WideString& message) {
    // The silent appender drops the record unread, so it is not built: the time
    // alone would read the time zone files on the first record of the process.
    if (typeid(*appender) == typeid(NopLogAppender)) {
        return;
    }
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
    const WideString prefix = tstrings::formatText(
        L"%04u/%02u/%02u %02u:%02u:%02u.%03u, %ls (PID: %u, TID: %u), ", unsigned(t.year),
        unsigned(t.month), unsigned(t.day), unsigned(t.hour), unsigned(t.minute),
        unsigned(t.second), unsigned(t.millisecond), entry.processName, unsigned(entry.processId),
        unsigned(entry.threadId));
    std::wostringstream record;
    record << L"[" << prefix << entry.fileName << L":" << entry.line << L" (" << entry.function
           << L")]\n\t" << entry.levelName << L": " << entry.message;
    tstrings::writeUtf8(*stream, record) << std::endl;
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
      function(function ? function : L""), name(name), enabled(logger.isEnabled(level)) {
    if (enabled) {
        logger.write(level, this->file.c_str(), line, this->function.c_str(), L"Entering " + name);
    }
}

TraceScope::~TraceScope() {
    if (!enabled) {
        return;
    }
    try {
        std::wostringstream message;
        message << L"Exiting " << name << L" (entered at " << FileUtils::lastComponent(file) << L":"
                << line << L")";
        logger.write(level, file.c_str(), 0, function.c_str(), message.str());
    } catch (...) {
        // A record that cannot be written is lost; the scope still ends normally.
    }
}
