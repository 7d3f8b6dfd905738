// LineCapture.h - collects the lines written to a line sink or to one of the
// process's standard streams, for tests.
#pragma once

#include <string>
#include <string_view>

#include "Log.h"

namespace test {

// Keeps every line written to it, each followed by a line feed, as one text.
class StringLineSink : public LineSink {
public:
    void writeLine(std::string_view bytes) override {
        written.append(bytes.data(), bytes.size());
        written += '\n';
    }

    const std::string& str() const { return written; }

private:
    std::string written;
};

// Takes the lines of a standard stream for the life of the object.
class StandardStreamCapture {
public:
    explicit StandardStreamCapture(StandardStream& stream)
        : stream(stream), saved(stream.redirect(&sink)) {}
    ~StandardStreamCapture() { stream.redirect(saved); }
    StandardStreamCapture(const StandardStreamCapture&) = delete;
    StandardStreamCapture& operator=(const StandardStreamCapture&) = delete;

    const std::string& str() const { return sink.str(); }

private:
    StandardStream& stream;
    StringLineSink sink;
    LineSink* saved;
};

} // namespace test
