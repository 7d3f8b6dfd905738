// LogCapture.h - collects log records for tests and restores the logger after.
#pragma once

#include <vector>

#include "Log.h"

namespace test {

// Copies the log entries it is given into a list that tests can query by level. LogCapture puts
// such an appender into the shared logger and gives back the earlier one when it goes. Captures
// that overlap must therefore end in reverse order of their creation.
class RecordingAppender : public LogAppender {
public:
    struct Record {
        WideString level;
        WideString file;
        int line;
        WideString function;
        WideString message;
    };

    void append(const LogEntry& entry) override {
        records.push_back(
            {entry.levelName, entry.fileName, entry.line, entry.function, entry.message});
    }

    std::vector<Record> records;
};

// Installs a recording appender for the life of the object.
class LogCapture {
public:
    LogCapture() : saved(Logger::instance().currentAppender()) {
        Logger::instance().installAppender(&appender);
    }
    // Runs before the members are destroyed, so the logger has let go of the appender by the time
    // it ceases to exist.
    ~LogCapture() { Logger::instance().installAppender(saved); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<RecordingAppender::Record>& records() const { return appender.records; }

    std::vector<WideString> messages(const WideString& level) const {
        return field(level, &RecordingAppender::Record::message);
    }

    std::vector<WideString> functions(const WideString& level) const {
        return field(level, &RecordingAppender::Record::function);
    }

private:
    // The member pointer picks which text to collect; records of other levels are skipped, and the
    // order of logging is kept.
    std::vector<WideString> field(const WideString& level,
                                  WideString RecordingAppender::Record::*member) const {
        std::vector<WideString> found;
        for (const auto& record : appender.records) {
            if (record.level == level) {
                found.push_back(record.*member);
            }
        }
        return found;
    }

    LogAppender* saved;
    RecordingAppender appender;
};

} // namespace test
