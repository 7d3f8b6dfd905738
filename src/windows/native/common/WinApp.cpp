// WinApp.cpp - the Windows GUI runner: console for debug output and the
// last-error message box (only Win32 specific code).
#include "WinApp.h"

#include <cstdio>
#include <memory>

#include "ErrorReporting.h"
#include "FileUtils.h"
#include "SysInfo.h"
#include "WinHeaders.h"

namespace {

// A GUI process has no console: debug records need one, attached from the
// parent process or newly made.
class Console {
public:
    // One standard stream reopened onto the console device.
    class Channel {
    public:
        explicit Channel(FILE* stream) : file(nullptr) {
            FILE* reopened = nullptr;
            if (stream == stdin) {
                freopen_s(&reopened, "CONIN$", "r", stream);
            } else {
                freopen_s(&reopened, "CONOUT$", "w", stream);
            }
            // A failed reopen is not reported: the lines then go wherever the
            // stream led before.
            file = reopened;
        }

        ~Channel() {
            try {
                FILE* taken = file;
                file = nullptr;
                if (taken) {
                    fclose(taken);
                }
            }
            JP_CATCH_ALL
        }

        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;

    private:
        // The stream that freopen_s handed back: the reopened standard stream.
        FILE* file;
    };

    static std::unique_ptr<Console> create() {
        auto console = std::make_unique<Console>();
        if (AttachConsole(ATTACH_PARENT_PROCESS) || AllocConsole()) {
            console->output = std::make_unique<Channel>(stdout);
            console->error = std::make_unique<Channel>(stderr);
        }
        return console;
    }

private:
    // Members go in reverse order: the error channel first, then the output one.
    std::unique_ptr<Channel> output;
    std::unique_ptr<Channel> error;
};

// The executable's file name for the caption of the box. The failure being shown
// may be that its path cannot be had (it is too long, say): then the file name
// comes from the module path as the system gives it, and failing that the box
// goes without a caption; the message is what matters. Failures are logged.
WideString boxCaption() {
    try {
        return FileUtils::lastComponent(SysInfo::executablePath());
    }
    JP_CATCH_ALL
    try {
        return FileUtils::lastComponent(SysInfo::currentModulePath());
    }
    JP_CATCH_ALL
    return WideString();
}

class LastErrorGuiLogAppender : public LogAppender {
public:
    explicit LastErrorGuiLogAppender(app::FailureBox& box) : box(box) {}

    void append(const LogEntry&) override {
        try {
            const std::string message = app::lastErrorMsg();
            const std::exception_ptr failure = app::lastError();
            box.deliver(box.text(failure, message), failure, message);
        }
        JP_CATCH_ALL
    }

private:
    app::FailureBox& box;
};

// A console program's standard error line: the box's text, which names what
// went wrong in plain words before the launcher's message.
class FailureTextLogAppender : public LogAppender {
public:
    explicit FailureTextLogAppender(app::FailureBox& box) : box(box) {}

    void append(const LogEntry&) override {
        LogPlatform::standardError().writeLine(
            tstrings::encodeUtf8(box.text(app::lastError(), app::lastErrorMsg())));
    }

private:
    app::FailureBox& box;
};

class PlainFailureBox : public app::FailureBox {
public:
    WideString text(const std::exception_ptr&, const std::string& message) override {
        return tstrings::decodeUtf8(message);
    }
    void deliver(const WideString& text, const std::exception_ptr&, const std::string&) override {
        app::showErrorBox(text);
    }
};

// Hands the failure record to the last-error appenders, but not a record that
// their own work writes (a failure they report while the message goes out):
// that one reaches the run's log only, so that a failure shows one message and
// one box and reporting it never runs into itself again.
class OneDeliveryAtATimeLogAppender : public LogAppender {
public:
    explicit OneDeliveryAtATimeLogAppender(LogAppender& target) : target(target) {}

    void append(const LogEntry& entry) override {
        if (delivering) {
            return;
        }
        const ResetDeliveringAtEndOfScope delivery(delivering);
        target.append(entry);
    }

private:
    class ResetDeliveringAtEndOfScope {
    public:
        explicit ResetDeliveringAtEndOfScope(bool& flag) : flag(flag) { flag = true; }
        ~ResetDeliveringAtEndOfScope() { flag = false; }
        ResetDeliveringAtEndOfScope(const ResetDeliveringAtEndOfScope&) = delete;
        ResetDeliveringAtEndOfScope& operator=(const ResetDeliveringAtEndOfScope&) = delete;

    private:
        bool& flag;
    };

    LogAppender& target;
    bool delivering = false;
};

} // namespace

namespace app {

FailureBox& plainFailureBox() {
    static PlainFailureBox box;
    return box;
}

int wlaunch(const std::nothrow_t& nothrow, const LaunchFunction& launchFunction) {
    return wlaunch(nothrow, launchFunction, plainFailureBox());
}

int wlaunch(const std::nothrow_t& nothrow, const LaunchFunction& launchFunction,
            FailureBox& failureBox) {
    return wlaunch(nothrow, launchFunction, failureBox, GuiProgram);
}

int wlaunch(const std::nothrow_t&, const LaunchFunction& launchFunction, FailureBox& failureBox,
            ProgramKind kind) {
    std::unique_ptr<Console> console;
    try {
        if (kind == GuiProgram && isLoggingRequested()) {
            console = Console::create();
        }
    }
    JP_CATCH_ALL
    LastErrorGuiLogAppender lastErrorGuiLogAppender(failureBox);
    TeeLogAppender lastErrorLogAppenders(&lastErrorLogAppender(), &lastErrorGuiLogAppender);
    FailureTextLogAppender failureText(failureBox);
    LogAppender* const lastError =
        kind == GuiProgram ? static_cast<LogAppender*>(&lastErrorLogAppenders) : &failureText;
    OneDeliveryAtATimeLogAppender lastErrorDelivery(*lastError);
    const int result = launch(std::nothrow, launchFunction, &lastErrorDelivery);
    console.reset();
    return result;
}

void showErrorBox(const WideString& text) {
    const WideString caption = boxCaption();
    MessageBoxW(nullptr, text.c_str(), caption.empty() ? nullptr : caption.c_str(),
                MB_OK | MB_ICONERROR);
}

} // namespace app
