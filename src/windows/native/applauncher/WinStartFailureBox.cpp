// WinStartFailureBox.cpp - the words of a failure box and the decision to show one
// after a restarted launcher has ended.
#include "WinStartFailureBox.h"

#include <algorithm>
#include <string_view>

#include "FileUtils.h"
#include "PlatformConventions.h"
#include "ProcessorMismatch.h"

namespace StartFailureBox {

namespace {

bool startsWith(const WideString& text, std::wstring_view prefix) {
    return tstrings::hasPrefix(text, prefix, tstrings::EXACT);
}

WideString quoted(const WideString& path) {
    return L"\"" + path + L"\"";
}

// Handed to CapturedText::fitted as the test that picks the headline to keep when the output is
// longer than the budget, so a new kind of runtime headline has to be added here to survive the
// cut.
bool isHeadline(const WideString& line) {
    return startsWith(line, L"Exception in thread ") || startsWith(line, L"Error: ") ||
           startsWith(line, L"Error occurred during ") ||
           startsWith(line, L"# A fatal error has been detected");
}

bool anyLineStartsWith(const std::vector<WideString>& lines, const wchar_t* prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [prefix](const WideString& line) { return startsWith(line, prefix); });
}

// The two processor names play different parts: `mismatch.library` is what the runtime was built
// for, `mismatch.launcher` what this program was built for. Both remedies name the launcher's,
// since either the whole application or only its runtime can be exchanged.
WideString foreignRuntimeLine(const WideString& app, const WideString& runtimeDir,
                              const ProcessorMismatch& mismatch) {
    return L"The Java runtime in " + quoted(runtimeDir) + L" is for " + mismatch.library +
           L" processors; this copy of " + app + L" is for " + mismatch.launcher +
           L" processors. Install the " + mismatch.launcher + L" version of " + app +
           L", or put a Java runtime for " + mismatch.launcher + L" into that folder.";
}

// JLI_Launch fails both when the runtime refuses the start and when the
// application's main method ends with an exception; the runtime's words tell
// which, when there are any.
WideString jvmRefusedLine(const WideString& app, const std::vector<WideString>& jvmLines) {
    // Tested before the plain check for lines: an unhandled exception also leaves lines, and the
    // next branch would then call it a refusal by the runtime.
    if (anyLineStartsWith(jvmLines, L"Exception in thread ")) {
        return app +
               L" ended with an error that it did not handle; the Java runtime's words "
               L"follow. If it happens again, tell the makers of " +
               app + L".";
    }
    // Only with lines at hand may the sentence promise that words follow; the last return covers a
    // silent runtime.
    if (!jvmLines.empty()) {
        return L"The Java runtime refused to start " + app + L"; its words follow. Reinstalling " +
               app + L" may help; if not, tell its makers what follows.";
    }
    return L"The Java runtime refused to start " + app + L". Reinstalling " + app +
           L" may help; if not, tell its makers.";
}

// Words for the failures that are read out of the runtime's output. It is reached by two ways:
// from headline() for the kinds not handled there, and straight from boxAfterChild, which has no
// launcher message to add. A kind that only headline() knows gets the general sentence of the
// default case.
WideString runtimeRefusalLine(const StartFailure& failure, const WideString& app) {
    switch (failure.kind) {
    case StartFailure::Kind::MainClassMissing:
        return app + L" cannot start: its main class " + failure.subject +
               (failure.context.empty() ? L" cannot be found."
                                        : L" is not in " + quoted(failure.context) + L".") +
               L" Reinstall " + app + L" to restore it.";
    case StartFailure::Kind::JvmOptionRefused:
        return app + L" cannot start: the Java runtime refuses the option " +
               quoted(failure.subject) + L" in its configuration file " + quoted(failure.context) +
               L". Correct or remove it there, or reinstall " + app + L".";
    case StartFailure::Kind::JvmNotCreated:
        return app +
               L" cannot start: the Java runtime could not start with the Java options in "
               L"its configuration file " +
               quoted(failure.context) + L". Check them there, or reinstall " + app + L".";
    case StartFailure::Kind::MainJarMissing:
        return app + L" cannot start: its main jar " + quoted(failure.subject) +
               L" is missing or cannot be read. Reinstall " + app + L" to restore it.";
    case StartFailure::Kind::JvmCrashed:
        return app +
               L" stopped unexpectedly: the Java runtime ended it with a fatal error; its "
               L"words follow. If it happens again, tell the makers of " +
               app + L".";
    default:
        return app + L" could not start.";
    }
}

WideString headline(const std::optional<StartFailure>& failure, const WideString& app,
                    const std::vector<WideString>& jvmLines) {
    // A failure that was not classified still gets a first line; it points to the details because
    // launcherPart puts the launcher's message below it.
    if (!failure) {
        return app + L" could not start. Reinstalling " + app + L" may help; the details follow.";
    }
    switch (failure->kind) {
    case StartFailure::Kind::RuntimeMissing:
        return app + L" cannot start: its Java runtime is missing from " +
               quoted(failure->subject) + L". Reinstall " + app + L" to restore it.";
    case StartFailure::Kind::RuntimeUnloadable: {
        // The subject is the path of the library that failed to load, while the user needs the
        // folder to repair, so the sentence names the runtime's directory instead.
        const WideString runtimeDir = PlatformConventions::runtimeDirectoryOf(failure->subject);
        if (const auto mismatch = processorMismatchOf(failure->subject, failure->codes)) {
            return foreignRuntimeLine(app, runtimeDir, *mismatch);
        }
        return app + L" cannot start: the Java runtime in " + quoted(runtimeDir) +
               L" cannot be loaded. Reinstall " + app + L" to repair it.";
    }
    case StartFailure::Kind::ConfigurationUnusable:
        // The file is looked up now, while the text is made, not when the start failed: the answer
        // only chooses between "cannot be read" and "is missing".
        return app + L" cannot start: its configuration file " + quoted(failure->subject) +
               (FileUtils::pathExists(failure->subject) ? L" cannot be read." : L" is missing.") +
               L" Reinstall " + app + L" to restore it.";
    case StartFailure::Kind::JvmRefused:
        return jvmRefusedLine(app, jvmLines);
    case StartFailure::Kind::InstallPathTooLong:
        return app + L" cannot start: its path is too long (" + std::to_wstring(failure->length) +
               L" characters; Windows starts programs from paths of at most " +
               std::to_wstring(failure->limit) + L"). Move " + app +
               L" into a folder with a shorter path, or install it there.";
    default:
        return runtimeRefusalLine(*failure, app);
    }
}

// The message with the file's name in a system description's "%1", which the
// system's text leaves for the caller to fill.
WideString withInsertsFilled(WideString message, const std::optional<StartFailure>& failure) {
    // With an empty subject the replacement below would merely delete the inserts, so the message
    // stays as it is.
    if (!failure || failure->subject.empty()) {
        return message;
    }
    // The search begins at the last system description, so that a "%1" earlier in the message, in
    // a path for instance, is left alone.
    const size_t description = message.rfind(L"System error [");
    if (description == WideString::npos) {
        return message;
    }
    // The search goes on behind the inserted name. If it resumed at `at`, a name that itself holds
    // "%1" would be filled again and again without end.
    for (size_t at = message.find(L"%1", description); at != WideString::npos;
         at = message.find(L"%1", at + failure->subject.size())) {
        message.replace(at, 2, failure->subject);
    }
    return message;
}

// Counts line breaks plus one: "a\n\nb" gives 3, and an empty text counts as one line.
size_t lineCount(const WideString& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), L'\n')) + 1;
}

// Lines left for the Java runtime. The 1 added to `used` is the empty line that joined() puts
// between the parts. A launcher's part of 3 lines uses 4 and leaves 36, which makes 40 in all.
// From 36 lines on the budget is 3, so the runtime's words are not squeezed out, and the
// comparison also keeps the unsigned subtraction from wrapping.
size_t jvmLineBudget(const WideString& launcherPart) {
    const size_t used = lineCount(launcherPart) + 1;
    return used + 3 < textLineLimit ? textLineLimit - used : 3;
}

// The text after `prefix` in the line, up to the next blank (or the end).
WideString wordAfter(const WideString& line, const WideString& prefix) {
    // The prefix may stand anywhere in the line, which lets a translated "Caused by:" come before
    // it.
    const size_t at = line.find(prefix);
    if (at == WideString::npos) {
        return WideString();
    }
    const size_t start = at + prefix.size();
    // Without a further blank find() gives npos; the count is then larger than the rest of the
    // line and substr stops at its end.
    return line.substr(start, line.find(L' ', start) - start);
}

// The runtime may write a class as "demo/Main" where the launch says "demo.Main"; runtimeRefusalIn
// compares the two, so the slashes have to go first.
WideString dotted(WideString className) {
    std::replace(className.begin(), className.end(), L'/', L'.');
    return className;
}

// The class that a line of a failed class load names: the runtime writes these
// class names untranslated in every language ("Caused by:" or "Ursache:" in
// front, "wrong name" or "has been compiled by" after).
WideString classNotLoadedIn(const WideString& line) {
    // A stack frame is passed over, since wordAfter would find an error's name anywhere in it.
    if (startsWith(line, L"    at ")) {
        return WideString();
    }
    // The colon and blank belong to each prefix: an error named without a class does not match.
    // "Caused by: java.lang.ClassNotFoundException: demo.Main" gives "demo.Main".
    for (const wchar_t* error :
         {L"java.lang.ClassNotFoundException: ", L"java.lang.NoClassDefFoundError: ",
          L"java.lang.UnsupportedClassVersionError: "}) {
        const WideString name = wordAfter(line, error);
        if (!name.empty()) {
            return dotted(name);
        }
    }
    return wordAfter(line, L"Error: Could not find or load main class ");
}

// The JVM option that a line of the runtime names: "Unrecognized VM option
// 'UseFooBar'" names -XX:+UseFooBar, "Invalid maximum heap size: -Xmx5q" the
// option itself.
std::optional<WideString> optionNamedIn(const WideString& line, const StringArray& options) {
    const WideString unrecognized = L"Unrecognized VM option '";
    if (startsWith(line, unrecognized.c_str())) {
        // The name between the quotes; if the closing one is missing, the rest of the line.
        const WideString name = line.substr(
            unrecognized.size(), line.find(L'\'', unrecognized.size()) - unrecognized.size());
        for (const WideString& option : options) {
            // The runtime leaves out the sign or value, so the name is looked for inside the
            // options, and the first that holds it wins. The user then reads the option as the
            // configuration file has it.
            if (startsWith(option, L"-XX:") && option.find(name) != WideString::npos) {
                return option;
            }
        }
        // No option of the launch holds the name, so the answer is built from the name alone,
        // without a sign.
        return L"-XX:" + name;
    }
    // An option counts as named when the line ends with it. This goes before the search for a
    // single word below, because it finds an option with blanks whole, where wordAfter would cut
    // it at the first one. An empty option would match every line, and the size check keeps the
    // subtraction from wrapping.
    for (const WideString& option : options) {
        if (!option.empty() && line.size() >= option.size() &&
            line.compare(line.size() - option.size(), option.size(), option) == 0) {
            return option;
        }
    }
    const WideString unknown = wordAfter(line, L"Unrecognized option: ");
    return unknown.empty() ? std::nullopt : std::optional<WideString>(unknown);
}

StartFailure refusal(StartFailure::Kind kind, const WideString& subject,
                     const WideString& context) {
    StartFailure failure{kind, subject, {}};
    failure.context = context;
    return failure;
}

std::optional<StartFailure> jvmNotCreatedIn(const std::vector<WideString>& lines,
                                            const StartFacts& facts) {
    const auto notCreated = std::find_if(lines.begin(), lines.end(), [](const WideString& line) {
        return startsWith(line, L"Error: Could not create the Java Virtual Machine.") ||
               startsWith(line, L"Error occurred during initialization of VM");
    });
    if (notCreated == lines.end()) {
        return std::nullopt;
    }
    // Only lines before the headline are searched for the option. "Unrecognized VM option
    // 'UseFooBar'" followed by "Error: Could not create the Java Virtual Machine." gives
    // JvmOptionRefused; a headline with no option before it gives JvmNotCreated.
    for (auto line = lines.begin(); line != notCreated; ++line) {
        if (const std::optional<WideString> option = optionNamedIn(*line, facts.jvmOptions)) {
            return refusal(StartFailure::Kind::JvmOptionRefused, *option, facts.cfgFile);
        }
    }
    return refusal(StartFailure::Kind::JvmNotCreated, WideString(), facts.cfgFile);
}

} // namespace

WideString applicationName(const WideString& launcherPath) {
    const WideString cfgName = PlatformConventions::cfgFileName(launcherPath);
    const WideString suffix = L".cfg";
    // Strictly longer, so that a name of just ".cfg" is not cut down to nothing: "Demo.cfg" gives
    // "Demo", ".cfg" stays.
    if (cfgName.size() > suffix.size() &&
        cfgName.compare(cfgName.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return cfgName.substr(0, cfgName.size() - suffix.size());
    }
    return cfgName.empty() ? WideString(L"The application") : cfgName;
}

WideString launcherPart(const std::optional<StartFailure>& failure, const WideString& message,
                        const WideString& launcherPath, const std::vector<WideString>& jvmLines) {
    return headline(failure, applicationName(launcherPath), jvmLines) + L"\n\n" +
           withInsertsFilled(message, failure);
}

WideString launcherPart(const std::exception_ptr& failure, const WideString& message,
                        const WideString& launcherPath) {
    return launcherPart(findStartFailure(failure), message, launcherPath);
}

std::vector<WideString> jvmLines(const std::string& captured, const std::string& launcherLine,
                                 size_t budget) {
    // The launcher's line is taken off before the text is split and fitted; the box already holds
    // that message, and it would use up budget.
    return CapturedText::fitted(
        CapturedText::lines(CapturedText::withoutLastLine(captured, launcherLine)), budget,
        isHeadline);
}

namespace {

// The launcher's part, then after an empty line the Java runtime's lines, if any.
WideString joined(const WideString& launcherPart, const std::vector<WideString>& lines) {
    WideString text = launcherPart;
    // This break and the one before the first line make the empty line that jvmLineBudget has
    // counted.
    if (!lines.empty()) {
        text += L"\n";
    }
    for (const WideString& line : lines) {
        text += L"\n" + line;
    }
    return text;
}

} // namespace

WideString compose(const WideString& launcherPart, const std::string& captured,
                   const std::string& launcherLine) {
    return joined(launcherPart, jvmLines(captured, launcherLine, jvmLineBudget(launcherPart)));
}

// Reads the arguments in two stages: everything up to and including the -Dtarvik.app-path= option
// is for the JVM, and the first argument after it says what is launched. That option must
// therefore stay the last JVM option; one placed behind it would be taken for the main class.
// Without it all arguments count as options and the main class stays empty.
StartFacts startFactsOf(const StringArray& jvmArguments, const WideString& cfgFile) {
    StartFacts facts;
    facts.cfgFile = cfgFile;
    bool optionsDone = false;
    for (size_t i = 1; i < jvmArguments.size(); ++i) {
        const WideString& argument = jvmArguments[i];
        const bool hasNext = i + 1 < jvmArguments.size();
        if (!optionsDone) {
            facts.jvmOptions.push_back(argument);
            if (argument == L"-classpath" && hasNext) {
                // The value is consumed here so that it is not examined as an option of its own,
                // yet it is recorded, because the list mirrors what the launch hands over.
                facts.classPath = jvmArguments[++i];
                facts.jvmOptions.push_back(facts.classPath);
            } else if (startsWith(argument, L"-Dtarvik.app-path=")) {
                optionsDone = true;
            }
        } else if (argument == L"-jar" && hasNext) {
            // The jar replaces any class path found before, and the main class stays empty, which
            // makes runtimeRefusalIn accept whatever class the runtime names.
            facts.classPath = jvmArguments[i + 1];
            return facts;
        } else if (argument == L"-m" && hasNext) {
            const WideString& module = jvmArguments[i + 1];
            // "demo/demo.Main" gives "demo.Main"; a module without a slash leaves the class to the
            // module, so it stays empty here.
            const size_t slash = module.find(L'/');
            facts.mainClass = slash == WideString::npos ? WideString() : module.substr(slash + 1);
            return facts;
        } else {
            // The application's own arguments come after this one and are never read.
            facts.mainClass = argument;
            return facts;
        }
    }
    return facts;
}

std::optional<StartFailure> runtimeRefusalIn(const std::vector<WideString>& lines,
                                             const StartFacts& facts) {
    // Looked for over all lines first: a JVM that was not created explains the failure better than
    // a single line.
    if (std::optional<StartFailure> notCreated = jvmNotCreatedIn(lines, facts)) {
        return notCreated;
    }
    for (const WideString& line : lines) {
        const std::wstring_view jarPrefix = L"Error: Unable to access jarfile ";
        // The jar is the whole rest of the line, not one word, since its path may hold blanks.
        const WideString jar =
            startsWith(line, jarPrefix) ? line.substr(jarPrefix.size()) : WideString();
        if (!jar.empty()) {
            return refusal(StartFailure::Kind::MainJarMissing, jar, WideString());
        }
        const WideString className = classNotLoadedIn(line);
        // When the main class is known, only that class counts: an application that fails to load
        // some other class has run, and must not be reported as lacking its main class.
        if (!className.empty() && (facts.mainClass.empty() || className == facts.mainClass)) {
            return refusal(StartFailure::Kind::MainClassMissing, className, facts.classPath);
        }
    }
    return std::nullopt;
}

bool jvmCrashedIn(const std::vector<WideString>& lines) {
    return anyLineStartsWith(lines,
                             L"# A fatal error has been detected by the Java Runtime Environment");
}

std::optional<WideString> boxAfterChild(const ChildEnd& end, const StartFacts& facts,
                                        const WideString& launcherPath) {
    const std::string noOutput;
    // A null `captured` reads as no output; the reference then points to the local string, which
    // lives as long as this call.
    const std::string& output = end.captured ? *end.captured : noOutput;
    // A reported failure comes before the exit code, so it gets its box even if the child ended
    // with 0.
    if (end.report && end.report->state == ChildReport::State::Failed) {
        const ChildReport& report = *end.report;
        const WideString withoutLines = launcherPart(report.failure, report.message, launcherPath);
        // The lines may change the words of the first line but not the number of
        // lines of the part: the budget found without them holds, and the lines
        // are fitted once.
        const std::vector<WideString> lines =
            jvmLines(output, report.standardErrorLine, jvmLineBudget(withoutLines));
        return joined(launcherPart(report.failure, report.message, launcherPath, lines), lines);
    }
    if (end.exitCode == 0) {
        return std::nullopt;
    }
    const std::vector<WideString> lines = CapturedText::lines(output);
    const WideString app = applicationName(launcherPath);
    // Tested before the window and the JVM start are considered: a crash deserves a box even after
    // the application has run for a while.
    if (jvmCrashedIn(lines)) {
        return compose(runtimeRefusalLine(refusal(StartFailure::Kind::JvmCrashed, {}, {}), app),
                       output, std::string());
    }
    // Without a channel it cannot be known where the child ended; with one, a
    // child that never wrote that it starts the JVM ended before it did.
    const bool endedInJvmStart =
        end.reportChannel ? end.report && end.report->state == ChildReport::State::StartingJvm
                          : true;
    // A child that showed a window ran its application, so refusal-like lines in its output would
    // be the application's own.
    if (!endedInJvmStart || end.windowShown) {
        return std::nullopt;
    }
    if (const std::optional<StartFailure> refused = runtimeRefusalIn(lines, facts)) {
        return compose(runtimeRefusalLine(*refused, app), output, std::string());
    }
    // A code other than 0 without a recognised refusal is taken as the application's own result.
    return std::nullopt;
}

} // namespace StartFailureBox
