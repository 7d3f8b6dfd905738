// app.cpp - the portable application runner and its log appenders.
#include "app.h"

#include <memory>
#include <new>

#include "ErrorHandling.h"
#include "ErrorReporting.h"
#include "SysInfo.h"

namespace {

// The message of the failure being reported; it points into the frame of
// app::launch and is cleared before that text dies.
const std::string* lastErrorMsgSlot = nullptr;
// The failure whose message that is, for an appender that explains it.
std::exception_ptr lastErrorSlot;

// The debug console form of a record: "[LEVEL] File:Line: message".
class StandardLogAppender : public LogAppender {
public:
    void append(const LogEntry& entry) override {
        MessageText line;
        line << L"[" << entry.levelName << L"] " << entry.fileName << L":" << entry.line << L": "
             << entry.message;
        LogPlatform::standardError().writeLine(tstrings::encodeUtf8(line.str()));
    }
};

class LastErrorLogAppender : public LogAppender {
public:
    void append(const LogEntry&) override {
        LogPlatform::standardError().writeLine(app::lastErrorMsg());
    }
};

StandardLogAppender standardLogAppender;
LastErrorLogAppender theLastErrorLogAppender;
NopLogAppender nopLogAppender;

class ResetLastErrorMsgAtEndOfScope {
public:
    ResetLastErrorMsgAtEndOfScope() = default;
    ~ResetLastErrorMsgAtEndOfScope() {
        lastErrorMsgSlot = nullptr;
        lastErrorSlot = nullptr;
    }
    ResetLastErrorMsgAtEndOfScope(const ResetLastErrorMsgAtEndOfScope&) = delete;
    ResetLastErrorMsgAtEndOfScope& operator=(const ResetLastErrorMsgAtEndOfScope&) = delete;
};

// Tees the extra appender in when the launch function has been left, so that it
// sees the failure record of the handlers and nothing the launch wrote.
class SetLoggerAtEndOfScope {
public:
    SetLoggerAtEndOfScope(std::unique_ptr<WithExtraLogAppender>& withExtra, LogAppender* extra)
        : withExtra(withExtra), extra(extra) {}
    ~SetLoggerAtEndOfScope() {
        try {
            withExtra = std::make_unique<WithExtraLogAppender>(*extra);
        }
        JP_CATCH_ALL
    }
    SetLoggerAtEndOfScope(const SetLoggerAtEndOfScope&) = delete;
    SetLoggerAtEndOfScope& operator=(const SetLoggerAtEndOfScope&) = delete;

private:
    std::unique_ptr<WithExtraLogAppender>& withExtra;
    LogAppender* extra;
};

} // namespace

namespace app {

bool isLoggingRequested() {
    return SysInfo::envVariableOrDefault(L"TARVIK_DEBUG", L"") == L"true";
}

std::string lastErrorMsg() {
    return lastErrorMsgSlot ? *lastErrorMsgSlot : std::string();
}

std::exception_ptr lastError() {
    return lastErrorSlot;
}

LogAppender& lastErrorLogAppender() {
    return theLastErrorLogAppender;
}

int launch(const std::nothrow_t&, const LaunchFunction& launchFunction,
           LogAppender* lastErrorLogAppender) try {
    // The appender that was current before is deliberately not restored.
    Logger::instance().installAppender(
        isLoggingRequested() ? static_cast<LogAppender*>(&standardLogAppender) : &nopLogAppender);
    LOG_TRACE_FUNCTION();
    // Destroyed in reverse order: the slot is cleared before the message dies,
    // and the extra appender goes before the "Exiting" record.
    std::unique_ptr<WithExtraLogAppender> withExtra;
    std::string errorMsg;
    const ResetLastErrorMsgAtEndOfScope resetLastErrorMsg;
    try {
        const SetLoggerAtEndOfScope setLogger(
            withExtra, lastErrorLogAppender ? lastErrorLogAppender : &app::lastErrorLogAppender());
        launchFunction();
        return 0;
    } catch (const JpErrorBase& error) {
        // The plain message is UTF-8 already and is kept byte for byte, so that
        // non-ASCII text (a path, say) reaches the user unchanged.
        errorMsg = error.plainMessage();
        lastErrorMsgSlot = &errorMsg;
        lastErrorSlot = std::current_exception();
        if (const auto* runtimeError = dynamic_cast<const std::runtime_error*>(&error)) {
            reportException(JP_SOURCE_POSITION, *runtimeError);
        } else {
            reportUnknownException(JP_SOURCE_POSITION);
        }
    } catch (const std::runtime_error& error) {
        errorMsg = runtimeErrorText();
        lastErrorMsgSlot = &errorMsg;
        lastErrorSlot = std::current_exception();
        reportException(JP_SOURCE_POSITION, error);
    } catch (const std::bad_alloc&) {
        // Memory ran out in a step that does not name itself. What the launch
        // held is released by now; if even this message cannot be made, the
        // outer handler still gives the exit code.
        errorMsg = outOfMemoryText(L"starting the application");
        lastErrorMsgSlot = &errorMsg;
        reportException(JP_SOURCE_POSITION, std::runtime_error(errorMsg));
    } catch (...) {
        errorMsg = "Unknown error";
        lastErrorMsgSlot = &errorMsg;
        lastErrorSlot = std::current_exception();
        reportUnknownException(JP_SOURCE_POSITION);
    }
    return 1;
} catch (...) {
    // Reporting the failure failed as well (memory exhausted, say): there is
    // nothing left to report it with, but the exit code still tells.
    return 1;
}

} // namespace app
