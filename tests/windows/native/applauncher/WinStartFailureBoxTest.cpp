// Tests of the failure box's words: the plain first line of each kind of failed
// start, the Java runtime's lines made fit for a box, and when a restarted
// launcher's end calls for a box.
#include "WinStartFailureBox.h"

#include <gtest/gtest.h>

#include "FileUtils.h"
#include "PlatformFacts.h"
#include "StartFailure.h"
#include "TestFiles.h"

namespace {

using StartFailureBox::jvmLines;

// Checks the words of the failure box at three levels. jvmLines() turns captured output into
// bounded, displayable lines. launcherPart() puts a plain first line before the launcher's
// message, chosen by the failure and, where given, by those lines. boxAfterChild() takes the
// child's report, output, exit code and window state, and decides whether there is a box and what
// it says. startFactsOf() supplies the main class, class path and options against which the
// runtime's complaints are matched. The expected texts say Hello because the application is named
// after this path.
const WideString launcher =
    test::platform::absolutePath(L"/Apps/Hello/Hello") + test::platform::executableSuffix;

// Gives a failure in the form in which a catch block holds it: a SysError with the code, raised
// with the StartFailure attached and caught at once. The exception_ptr keeps the exception alive
// after the handler has ended.
std::exception_ptr failureOf(StartFailure failure, const std::string& message,
                             SysError::ErrorCode code) {
    try {
        raiseAsStartFailure(
            makeJpError(SysError(std::wostringstream(tstrings::decodeUtf8(message)), nullptr, code),
                        SourcePosition{"/src/F", "f", 1}),
            failure);
    } catch (...) {
        return std::current_exception();
    }
    // Reached only if nothing was raised. launcherPart() answers a null pointer with its general
    // first line, so a test that expects the line of a certain kind then fails.
    return nullptr;
}

// A text without a line break comes back whole: find() gives npos, and substr() takes that as "to
// the end".
WideString firstLine(const WideString& text) {
    return text.substr(0, text.find(L'\n'));
}

TEST(StartFailureBox, TheApplicationIsNamedAfterTheLauncher) {
    EXPECT_EQ(StartFailureBox::applicationName(launcher), L"Hello");
}

TEST(StartFailureBox, EachKindOfFailureHasItsPlainFirstLine) {
    const test::TempDir dir;
    // Only this file is written; Missing.cfg stays absent. Both cases carry the same kind of
    // failure, so what is on the disk decides between "cannot be read" and "is missing".
    const WideString cfg = dir.write(L"Hello.cfg", "[Application\n");
    const WideString missingCfg = FileUtils::joinPath(dir.path(), L"Missing.cfg");
    struct Case {
        StartFailure failure;
        WideString line;
    };
    const Case cases[] = {
        {{StartFailure::Kind::RuntimeMissing, L"C:\\Hello\\runtime", {}},
         L"Hello cannot start: its Java runtime is missing from \"C:\\Hello\\runtime\". "
         L"Reinstall Hello to restore it."},
        {{StartFailure::Kind::ConfigurationUnusable, missingCfg, {}},
         L"Hello cannot start: its configuration file \"" + missingCfg +
             L"\" is missing. Reinstall Hello to restore it."},
        {{StartFailure::Kind::ConfigurationUnusable, cfg, {}},
         L"Hello cannot start: its configuration file \"" + cfg +
             L"\" cannot be read. Reinstall Hello to restore it."},
        {{StartFailure::Kind::JvmRefused, L"jli", {}},
         L"The Java runtime refused to start Hello. Reinstalling Hello may help; if not, tell "
         L"its makers."},
        {{StartFailure::Kind::InstallPathTooLong, launcher, {}, 300, 259},
         L"Hello cannot start: its path is too long (300 characters; Windows starts programs "
         L"from paths of at most 259). Move Hello into a folder with a shorter path, or install "
         L"it there."},
    };
    for (const Case& c : cases) {
        // The system error code is 2 throughout, so the differing first lines can only come from
        // the kind of failure and its fields.
        const WideString part = StartFailureBox::launcherPart(failureOf(c.failure, "M failed", 2),
                                                              L"M failed", launcher);
        EXPECT_EQ(firstLine(part), c.line);
        // The launcher's own message has to follow unchanged, after exactly one blank line.
        EXPECT_EQ(part.substr(part.find(L'\n')), L"\n\nM failed");
    }
    // Without an exception there is no kind to go by, and the first line names no cause.
    EXPECT_EQ(firstLine(StartFailureBox::launcherPart(nullptr, L"M", launcher)),
              L"Hello could not start. Reinstalling Hello may help; the details follow.");
}

TEST(StartFailureBox, ALibraryThatDoesNotLoadNamesTheRuntimeAndFillsTheInsert) {
    const test::TempDir dir;
    // The library lies two levels below the runtime's directory. The first line has to name that
    // directory, hence the two steps of parentPath() in the expected text.
    const WideString library = dir.write(L"runtime/bin/jli.dll", "not a library");
    // The text of system error 193 has the insert %1 where a file name belongs. The box fills it
    // with the subject of the failure, here the library's path.
    const WideString message = L"LoadLibraryW(" + library +
                               L") failed. System error [193](system error 193 (Bad EXE format "
                               L"for %1))";
    const WideString part = StartFailureBox::launcherPart(
        failureOf({StartFailure::Kind::RuntimeUnloadable, library, {}}, "x", 193), message,
        launcher);
    EXPECT_EQ(firstLine(part), L"Hello cannot start: the Java runtime in \"" +
                                   FileUtils::parentPath(FileUtils::parentPath(library)) +
                                   L"\" cannot be loaded. Reinstall Hello to repair it.");
    EXPECT_EQ(part.substr(part.find(L"\n\n") + 2),
              L"LoadLibraryW(" + library +
                  L") failed. System error [193](system error 193 (Bad EXE format for " + library +
                  L"))");
}

TEST(StartFailureBox, ControlUnitsAndUndecodableTextAreReplacedAndTabsExpanded) {
    // UTF-16 in little-endian order without a byte order mark. The lengths are given because a
    // literal with zero bytes would otherwise end at the first of them: 10 units make 20 bytes, 6
    // units make 12.
    const std::string utf16 =
        std::string("E\0r\0r\0o\0r\0:\0 \0x\0\r\0\n\0", 20) + std::string("s\0e\0c\0o\0n\0d\0", 12);
    // A single zero byte does not turn the text into UTF-16: it is replaced like another control
    // character, and the line break after it still counts.
    EXPECT_EQ(jvmLines(std::string("progress\0\nError: bad", 20), "", 10),
              (std::vector<WideString>{L"progress\uFFFD", L"Error: bad"}));
    EXPECT_EQ(jvmLines(utf16, "", 10), (std::vector<WideString>{L"Error: x", L"second"}));
    // Tabs go to the next multiple of four columns, not to a fixed number of spaces: a leading tab
    // gives four, while the one after "ab" gives two. Of the colour sequence only the escape
    // character is replaced; "[0m" stays.
    EXPECT_EQ(jvmLines("\tat a.B.c(B.java:1)\r\nab\tc\x1b[0m", "", 10),
              (std::vector<WideString>{L"    at a.B.c(B.java:1)", L"ab  c\uFFFD[0m"}));
    // The literal is split before the "e" because that letter is a hexadecimal digit and would be
    // read as part of the escape \xb6.
    EXPECT_EQ(jvmLines("Z\xc3\xb6"
                       "e \xe4\xb8\xad\n",
                       "", 10),
              std::vector<WideString>{L"Z\u00f6e \u4e2d"});
    // Lines of nothing but white space do not count as output, so the result is empty rather than
    // a list of blank lines.
    EXPECT_TRUE(jvmLines(" \r\n\t\n\n", "", 10).empty());
}

TEST(StartFailureBox, ALongLineIsCutAndTheLauncherLineDropped) {
    // The second argument is the line that the launcher itself wrote to standard error. It is
    // dropped from the end, even with its \r\n, since the box shows the launcher's message
    // already.
    const std::vector<WideString> lines =
        jvmLines(std::string(10 * 1024 * 1024, 'y') + "\n" + "Failed to launch JVM\r\n",
                 "Failed to launch JVM", 10);
    ASSERT_EQ(lines.size(), 1u);
    // The ellipsis counts towards the limit, so one unit less of the text remains.
    EXPECT_EQ(lines[0], WideString(StartFailureBox::lineLimit - 1, L'y') + L"\u2026");
    // A cut never leaves half of a character that UTF-16 writes as a pair.
    const std::vector<WideString> cutAtAPair =
        jvmLines(std::string(198, 'x') + "\xf0\x9f\x98\x80" + std::string(10, 'y'), "", 10);
    ASSERT_EQ(cutAtAPair.size(), 1u);
    // The 198 letters leave room for one unit before the ellipsis. Where wchar_t has two bytes the
    // emoji needs two units, so it goes as a whole and the line ends one unit short; where wchar_t
    // has four bytes it fits.
    EXPECT_EQ(cutAtAPair[0],
              WideString(198, L'x') +
                  (sizeof(wchar_t) == 2 ? WideString() : tstrings::decodeUtf8("\xf0\x9f\x98\x80")) +
                  L"\u2026");
    // Only a whole line at the very end is the launcher's.
    EXPECT_EQ(jvmLines("not Failed to launch JVM\n", "Failed to launch JVM", 10),
              std::vector<WideString>{L"not Failed to launch JVM"});
}

TEST(StartFailureBox, ADeepTraceKeepsItsHeadlineAndItsEnd) {
    std::string trace =
        "INFO: starting\nException in thread \"main\" java.lang.IllegalStateException: "
        "boom\n";
    for (int i = 1; i <= 100; ++i) {
        trace += "\tat a.B.frame" + std::to_string(i) + "(B.java)\n";
    }
    // Of 102 lines ten may stay: the headline, an ellipsis for what is left out, and the last
    // eight frames, 93 to 100. The INFO line goes although it comes first, because the headline is
    // the line that names the exception.
    const std::vector<WideString> lines = jvmLines(trace, "", 10);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], L"Exception in thread \"main\" java.lang.IllegalStateException: boom");
    EXPECT_EQ(lines[1], L"\u2026");
    EXPECT_EQ(lines[2], L"    at a.B.frame93(B.java)");
    EXPECT_EQ(lines[9], L"    at a.B.frame100(B.java)");
}

TEST(StartFailureBox, TheWholeTextFitsTheLineLimit) {
    std::string trace;
    for (int i = 1; i <= 1000; ++i) {
        trace += std::string(1000, 'z') + "\n";
    }
    // The input has too many lines, and each of them is too long. The count is taken over the
    // composed text, so the launcher's three lines use up part of the same allowance.
    const WideString text = StartFailureBox::compose(L"Hello could not start.\n\nM", trace, "");
    const std::vector<WideString> lines = tstrings::splitOn(text, L"\n");
    EXPECT_EQ(lines.size(), StartFailureBox::textLineLimit);
    for (const WideString& line : lines) {
        EXPECT_LE(line.size(), StartFailureBox::lineLimit);
    }
}

// The first line of a failure that JLI_Launch returned follows what the Java
// runtime's lines show: nothing is promised that does not follow.
TEST(StartFailureBox, ARefusedLaunchSaysWhatItsLinesShow) {
    // The failure stays the same in the three checks below; only the runtime's lines differ, and
    // with them the first line.
    const std::optional<StartFailure> refused =
        StartFailure{StartFailure::Kind::JvmRefused, L"jli", {}};
    EXPECT_EQ(firstLine(StartFailureBox::launcherPart(refused, L"Failed to launch JVM", launcher)),
              L"The Java runtime refused to start Hello. Reinstalling Hello may help; if not, "
              L"tell its makers.");
    // With lines to show, the text points to them and asks the user to pass them on; without any,
    // as above, it must not announce words that do not follow.
    EXPECT_EQ(firstLine(StartFailureBox::launcherPart(refused, L"Failed to launch JVM", launcher,
                                                      {L"Error: no"})),
              L"The Java runtime refused to start Hello; its words follow. Reinstalling Hello may "
              L"help; if not, tell its makers what follows.");
    // An uncaught exception in the main thread means that the runtime did start and the
    // application failed, so the text neither speaks of a refusal nor advises reinstalling.
    EXPECT_EQ(firstLine(StartFailureBox::launcherPart(
                  refused, L"Failed to launch JVM", launcher,
                  {L"Exception in thread \"main\" java.lang.IllegalStateException: boom",
                   L"    at T.main(T.java:1)"})),
              L"Hello ended with an error that it did not handle; the Java runtime's words "
              L"follow. If it happens again, tell the makers of Hello.");
}

const WideString cfgFile = L"C:\\Hello\\app\\Hello.cfg";
const WideString classPath = L"C:\\Hello\\app\\hello.jar";

// A command line as the launcher hands it to the runtime: the launcher first, then the options,
// the main class and the application's own argument. The two faulty options and the main class
// no.Such are the ones that the refusals in the tests below complain about.
StartFailureBox::StartFacts facts() {
    return StartFailureBox::startFactsOf({launcher, L"-classpath", classPath, L"-XX:+UseFooBar",
                                          L"-Xmx5q", L"-Dtarvik.app-path=" + launcher, L"no.Such",
                                          L"arg"},
                                         cfgFile);
}

TEST(StartFailureBox, TheFactsOfAStartComeFromItsArguments) {
    // The value after -classpath belongs to that option and must not pass for the main class. The
    // options end before no.Such, so neither it nor "arg" is among them.
    const StartFailureBox::StartFacts classPathFacts = facts();
    EXPECT_EQ(classPathFacts.mainClass, L"no.Such");
    EXPECT_EQ(classPathFacts.classPath, classPath);
    EXPECT_EQ(classPathFacts.cfgFile, cfgFile);
    EXPECT_EQ(classPathFacts.jvmOptions,
              (StringArray{L"-classpath", classPath, L"-XX:+UseFooBar", L"-Xmx5q",
                           L"-Dtarvik.app-path=" + launcher}));
    // With -jar the command line names no main class, so that field stays empty and the jar takes
    // the place of the class path.
    const StartFailureBox::StartFacts jarFacts = StartFailureBox::startFactsOf(
        {launcher, L"-Dtarvik.app-path=" + launcher, L"-jar", L"C:\\a.jar", L"x"}, cfgFile);
    EXPECT_EQ(jarFacts.mainClass, L"");
    EXPECT_EQ(jarFacts.classPath, L"C:\\a.jar");
    // After -m comes module/class; only the part behind the slash is the main class.
    const StartFailureBox::StartFacts moduleFacts = StartFailureBox::startFactsOf(
        {launcher, L"-Dtarvik.app-path=" + launcher, L"-m", L"hello.app/hello.app.Main"}, cfgFile);
    EXPECT_EQ(moduleFacts.mainClass, L"hello.app.Main");
}

// Each of the Java runtime's refusals, in the lines it writes (OpenJDK 17, as
// the Linux tests with the real runtime pin them), gets its plain first line.
TEST(StartFailureBox, EachRefusalOfTheRuntimeHasItsPlainFirstLine) {
    struct Case {
        std::vector<WideString> lines;
        WideString headline;
    };
    const WideString mainClassMissing = L"Hello cannot start: its main class no.Such is not in \"" +
                                        classPath + L"\". Reinstall Hello to restore it.";
    // The wording of the runtime may be translated, as the German case shows, so a missing main
    // class has to be recognised without the English sentence. An option is named as the
    // configuration has it: 'UseFooBar' in the output leads to -XX:+UseFooBar among the options.
    // When the output blames no option, the text speaks of the options in general. The jar's path
    // comes from the runtime's line, gone.jar, not from the facts, which have hello.jar.
    const Case cases[] = {
        {{L"Error: Could not find or load main class no.Such",
          L"Caused by: java.lang.ClassNotFoundException: no.Such"},
         mainClassMissing},
        {{L"Fehler: Hauptklasse no.Such konnte nicht gefunden oder geladen werden",
          L"Ursache: java.lang.ClassNotFoundException: no.Such"},
         mainClassMissing},
        {{L"Error: LinkageError occurred while loading main class no.Such",
          L"    java.lang.UnsupportedClassVersionError: no/Such has been compiled by a more "
          L"recent version of the Java Runtime"},
         mainClassMissing},
        {{L"Unrecognized VM option 'UseFooBar'",
          L"Error: Could not create the Java Virtual Machine.",
          L"Error: A fatal exception has occurred. Program will exit."},
         L"Hello cannot start: the Java runtime refuses the option \"-XX:+UseFooBar\" in its "
         L"configuration file \"" +
             cfgFile + L"\". Correct or remove it there, or reinstall Hello."},
        {{L"Invalid maximum heap size: -Xmx5q",
          L"Error: Could not create the Java Virtual Machine.",
          L"Error: A fatal exception has occurred. Program will exit."},
         L"Hello cannot start: the Java runtime refuses the option \"-Xmx5q\" in its "
         L"configuration file \"" +
             cfgFile + L"\". Correct or remove it there, or reinstall Hello."},
        {{L"Error occurred during initialization of VM",
          L"Could not reserve enough space for object heap"},
         L"Hello cannot start: the Java runtime could not start with the Java options in its "
         L"configuration file \"" +
             cfgFile + L"\". Check them there, or reinstall Hello."},
        {{L"Error: Unable to access jarfile C:\\Hello\\app\\gone.jar"},
         L"Hello cannot start: its main jar \"C:\\Hello\\app\\gone.jar\" is missing or cannot "
         L"be read. Reinstall Hello to restore it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tstrings::encodeUtf8(c.lines.front()));
        std::string captured;
        for (const WideString& line : c.lines) {
            captured += tstrings::encodeUtf8(line) + "\r\n";
        }
        StartFailureBox::ChildEnd end;
        end.reportChannel = true;
        // The child's last word is that it was starting the JVM, with no failure and no message of
        // its own, so the box has to be worked out from the captured lines.
        end.report = StartFailureBox::ChildReport{StartFailureBox::ChildReport::State::StartingJvm,
                                                  std::nullopt, L"", ""};
        end.captured = &captured;
        end.exitCode = 1;
        const std::optional<WideString> box =
            StartFailureBox::boxAfterChild(end, facts(), launcher);
        ASSERT_TRUE(box);
        // Headline, blank line, then the runtime's lines. No launcher message stands between them
        // because the report has none.
        WideString expected = c.headline + L"\n";
        for (const WideString& line : c.lines) {
            expected += L"\n" + line;
        }
        EXPECT_EQ(*box, expected);
    }
}

TEST(StartFailureBox, OnlyAFailedStartOrACrashGetsABox) {
    using State = StartFailureBox::ChildReport::State;
    const StartFailureBox::ChildReport failed{
        State::Failed, StartFailure{StartFailure::Kind::JvmRefused, L"jli", {}},
        L"Failed to launch JVM", "Failed to launch JVM"};
    const StartFailureBox::ChildReport starting{State::StartingJvm, std::nullopt, L"", ""};
    const std::string refused = "Error: Could not find or load main class no.Such\r\n"
                                "Caused by: java.lang.ClassNotFoundException: no.Such\r\n";
    // The same kind of exception as in a refusal, but for a class other than the main class
    // no.Such of facts(): an application that runs may log this itself, and it must not bring up a
    // box.
    const std::string pluginMissing = "ERROR: plugin\r\n"
                                      "Caused by: java.lang.ClassNotFoundException: plugin.X\r\n";
    const std::string ownError = "ERROR: the application failed\r\n";
    const std::string crash = "#\n# A fatal error has been detected by the Java Runtime "
                              "Environment:\n#\n";
    struct Case {
        const char* name;
        std::optional<StartFailureBox::ChildReport> report;
        bool reportChannel;
        const std::string* captured;
        int exitCode;
        bool windowShown;
        bool box;
    };
    // A reported failure gets its box even without output. Otherwise the output has to show a
    // refusal or a crash, and the exit code must not be 0. A refusal counts only if no window was
    // shown and, where there is a channel, the child reported that it was starting the JVM;
    // without a channel its lines suffice. A crash gets its box even after a window.
    const Case cases[] = {
        {"a reported failure", failed, true, &refused, 1, false, true},
        {"a reported failure without output", failed, true, nullptr, 1, false, true},
        {"a refusal inside the JVM start", starting, true, &refused, 1, false, true},
        {"a refusal without a channel to tell", std::nullopt, false, &refused, 1, false, true},
        {"the refusal's lines before the JVM start", std::nullopt, true, &refused, 1, false, false},
        {"the refusal's lines after a window", starting, true, &refused, 1, true, false},
        {"the refusal's lines and code 0", starting, true, &refused, 0, false, false},
        {"the refusal's lines not captured", starting, true, nullptr, 1, false, false},
        {"another class missing", starting, true, &pluginMissing, 1, false, false},
        {"an application's own error line", starting, true, &ownError, 1, false, false},
        {"a crash", starting, true, &crash, 134, false, true},
        {"a crash after a window", starting, true, &crash, 1, true, true},
        {"a crash's lines and code 0", starting, true, &crash, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFailureBox::ChildEnd end;
        end.report = c.report;
        end.reportChannel = c.reportChannel;
        // ChildEnd only points to the output, so the strings above have to outlive the call; a
        // null pointer means that nothing was captured.
        end.captured = c.captured;
        end.exitCode = c.exitCode;
        end.windowShown = c.windowShown;
        EXPECT_EQ(StartFailureBox::boxAfterChild(end, facts(), launcher).has_value(), c.box);
    }
}

TEST(StartFailureBox, TheBoxOfAReportedFailureHasTheRuntimesLinesAfterTheLaunchersWords) {
    const StartFailureBox::ChildReport failed{
        StartFailureBox::ChildReport::State::Failed,
        StartFailure{StartFailure::Kind::JvmRefused, L"jli", {}}, L"Failed to launch JVM",
        "Failed to launch JVM"};
    // The last line repeats what the launcher reported as its standard error line. It is dropped
    // from the trace, so the expected box has these words only once, as the launcher's message.
    const std::string trace =
        "Exception in thread \"main\" java.lang.IllegalStateException: boom\r\n"
        "\tat T.main(T.java:1)\r\n"
        "Failed to launch JVM\r\n";
    StartFailureBox::ChildEnd end;
    end.reportChannel = true;
    end.report = failed;
    end.captured = &trace;
    end.exitCode = 1;
    EXPECT_EQ(StartFailureBox::boxAfterChild(end, facts(), launcher),
              L"Hello ended with an error that it did not handle; the Java runtime's words "
              L"follow. If it happens again, tell the makers of Hello.\n\nFailed to launch JVM\n\n"
              L"Exception in thread \"main\" java.lang.IllegalStateException: boom\n"
              L"    at T.main(T.java:1)");
    // Without output the first line falls back to the plain refusal: nothing shows an exception
    // any more, although the report is unchanged.
    end.captured = nullptr;
    EXPECT_EQ(StartFailureBox::boxAfterChild(end, facts(), launcher),
              L"The Java runtime refused to start Hello. Reinstalling Hello may help; if not, tell "
              L"its makers.\n\nFailed to launch JVM");
}

TEST(StartFailureBox, ACrashSaysTheApplicationStoppedUnexpectedly) {
    const std::string crash = "INFO: running\n#\n# A fatal error has been detected by the Java "
                              "Runtime Environment:\n#\n#  SIGSEGV (0xb)\n";
    // No report is set: the fatal error lines and the exit code are enough, even though the
    // application had already shown a window.
    StartFailureBox::ChildEnd end;
    end.captured = &crash;
    end.exitCode = 1;
    end.windowShown = true;
    // The output is shown from its start, including the application's own INFO line and the bare #
    // lines, which are not blank and therefore stay.
    EXPECT_EQ(
        StartFailureBox::boxAfterChild(end, facts(), launcher),
        L"Hello stopped unexpectedly: the Java runtime ended it with a fatal error; its words "
        L"follow. If it happens again, tell the makers of Hello.\n\nINFO: running\n#\n# A "
        L"fatal error has been detected by the Java Runtime Environment:\n#\n#  SIGSEGV "
        L"(0xb)");
}

} // namespace
