// Tests of reading the launcher configuration file and of its lookups.
#include "CfgFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "PlatformFacts.h"
#include "TestFiles.h"

namespace {

using SectionName = CfgFile::SectionName;
using PropertyName = CfgFile::PropertyName;

// The name is a bare file name below the cfg folder of the test data. The root comes from
// LAUNCHER_TEST_DATA_DIR, a narrow string fixed at compile time, so it is widened before the wide
// parts are joined to it.
WideString fixture(const wchar_t* name) {
    return tstrings::widen(LAUNCHER_TEST_DATA_DIR) + L"/cfg/" + name;
}

// The five recognised sections in the maps' order (plain code-unit order).
const SectionName* const allSections[] = {
    &SectionName::AppCDSGenerateCacheJavaOptions,
    &SectionName::AppCDSJavaOptions,
    &SectionName::Application,
    &SectionName::ArgOptions,
    &SectionName::JavaOptions,
};

// Every stored value, one "key=value" line each under its "[section]" line;
// values are shown between "<" and ">" so blanks, CR and empty values show.
WideString describe(const CfgFile& cfg) {
    WideString text;
    for (const SectionName* section : allSections) {
        const CfgFile::Properties& properties = cfg.getProperties(*section);
        // A lookup of an absent section gives an empty map, so such a section prints no header. A
        // key kept with an empty value list would still print the header, which lets a test tell a
        // removed property from one without values.
        if (properties.empty()) {
            continue;
        }
        text += L"[" + WideString(section->name()) + L"]\n";
        // Keys come out in the map's order, not in file order, while the values of one key keep
        // the order in which they were stored. Expected texts have to list both in that way.
        for (const CfgFile::Property& property : properties) {
            for (const WideString& value : property.second) {
                text += WideString(property.first.name()) + L"=<" + value + L">\n";
            }
        }
    }
    return text;
}

WideString describeFixture(const wchar_t* name) {
    // Loading happens here without a catch, so a fixture that fails to load ends the calling test
    // with the exception.
    return describe(CfgFile::load(fixture(name)));
}

// The plain message of the failure that loading raises, after checking that the
// raised text is the position of CfgFile::load followed by that message.
std::string loadFailure(const WideString& path) {
    // Only the launcher's own error type is caught. Another exception leaves this function and
    // fails the test, instead of passing for an expected failure.
    try {
        CfgFile::load(path);
    } catch (const JpError<std::runtime_error>& error) {
        const std::string plain = error.plainMessage();
        const std::string text = error.what();
        // The raised text is taken apart as "CfgFile.cpp(", the digits of a source line, then ")
        // at CfgFile::load(): " and the message. The digits are skipped rather than compared, so
        // edits that move code within CfgFile.cpp do not break these tests.
        const std::string file = "CfgFile.cpp(";
        const std::string function = ") at CfgFile::load(): ";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(text.rfind(file, 0), 0u) << text;
        const size_t digitsEnd = text.find_first_not_of("0123456789", file.size());
        // At least one digit has to follow the bracket: with none, digitsEnd would equal the
        // prefix length.
        EXPECT_GT(digitsEnd, file.size()) << text;
        EXPECT_EQ(text.substr(digitsEnd), function + plain) << text;
        return plain;
    }
    // This records a failure without stopping, so the function still has to return a value. The
    // empty text then differs from the message that the caller expects.
    ADD_FAILURE() << "loading " << tstrings::encodeUtf8(path) << " raised nothing";
    return std::string();
}

std::string errorTextOf(int errorNumber) {
    // runtimeErrorText() takes its text from errno, so errno is set directly before the call. The
    // expected text thus has the wording of the platform's C library and is not written into the
    // tests.
    errno = errorNumber;
    return runtimeErrorText();
}

// The bytes of a literal, the NUL bytes in it included.
template <size_t N> std::string withNul(const char (&text)[N]) {
    // The length is passed because building a string from a plain pointer would stop at the first
    // NUL. N counts the literal's own terminator, so one is taken off: "a\0b" has N = 4 and gives
    // 3 bytes.
    return std::string(text, N - 1);
}

// Wraps values in a free-standing property, so that the static conversions can be tested without a
// file or a CfgFile object. The key is the same for all callers; their expected results differ by
// the values alone.
CfgFile::Property property(const StringArray& values) {
    return CfgFile::Property(PropertyName::winNoRestart, values);
}

TEST(CfgFile, NameConstantsHoldTheirTextsAndOrderByCodeUnits) {
    EXPECT_EQ(SectionName::None.name(), L"");
    EXPECT_EQ(SectionName::AppCDSGenerateCacheJavaOptions.name(),
              L"AppCDSGenerateCacheJavaOptions");
    EXPECT_EQ(PropertyName::javaOptions.name(), L"java-options");
    EXPECT_EQ(PropertyName::winNoRestart.name(), L"win.norestart");
    EXPECT_EQ(PropertyName::classPath.name(), L"app.classpath");
    // Upper case sorts before lower case: "AppCDS..." < "Application".
    for (size_t i = 1; i < sizeof(allSections) / sizeof(allSections[0]); ++i) {
        // Comparing neighbours is enough, because the order is transitive. Starting at 1 keeps i -
        // 1 inside the array.
        EXPECT_LT(*allSections[i - 1], *allSections[i]);
    }
    EXPECT_LT(SectionName::None, SectionName::AppCDSJavaOptions);
    EXPECT_LT(PropertyName::memory, PropertyName::arguments);
    // Names compare by their text and letter case. The next check builds a new object from the
    // same text and finds it equal to the constant, so identity of the object plays no part.
    EXPECT_NE(SectionName(L"application"), SectionName::Application);
    EXPECT_EQ(SectionName(L"Application"), SectionName::Application);
}

TEST(CfgFile, EmptyFilesAndCommentsGiveNoSections) {
    for (const wchar_t* name : {L"empty.cfg", L"comments-only.cfg"}) {
        const CfgFile cfg = CfgFile::load(fixture(name));
        EXPECT_EQ(describe(cfg), L"") << tstrings::encodeUtf8(name);
        // Asking for a section that was not stored is allowed and yields an empty map, so callers
        // need no check for its presence first.
        EXPECT_TRUE(cfg.getProperties(SectionName::Application).empty());
    }
}

// Replacement works on whole blocks: values of the earlier [Application] block are not joined to
// those of the later one. The option -Dfirst=1 stays because a block that stores nothing does not
// clear what an earlier block of that section stored.
TEST(CfgFile, LaterBlockReplacesTheEarlierUnlessItHasNoRecognisedKey) {
    EXPECT_EQ(describeFixture(L"sections-replaced.cfg"), L"[Application]\n"
                                                         L"app.mainjar=<second.jar>\n"
                                                         L"[JavaOptions]\n"
                                                         L"java-options=<-Dfirst=1>\n");
}

// The section and the key are recognised independently. java-options stored under [Application] is
// found only by a lookup in that section and does not count as one of [JavaOptions].
TEST(CfgFile, UnknownSectionsKeysAndKeysBeforeTheFirstHeaderAreDropped) {
    // Only "[Application] text after the bracket" selects a recognised section;
    // a recognised key is stored under any recognised section.
    EXPECT_EQ(describeFixture(L"dropped.cfg"), L"[Application]\n"
                                               L"app.mainclass=<kept.Main>\n"
                                               L"java-options=<-Dstored=under-application>\n");
}

// After the separator the value is taken as it stands. A leading blank is kept, further equals
// signs belong to the value (-Dkey=value=more), and "\=" keeps its backslash. An empty value is
// stored too, and a repeated key adds to its list in file order, as the two arguments lines show.
TEST(CfgFile, SeparatorIsTheFirstUnescapedEqualsSign) {
    EXPECT_EQ(describeFixture(L"separators.cfg"), L"[Application]\n"
                                                  L"app.memory=< blank after>\n"
                                                  L"app.modulepath=<>\n"
                                                  L"app.runtime=<>\n"
                                                  L"app.splash=<=starts-with-equals>\n"
                                                  L"[ArgOptions]\n"
                                                  L"arguments=<>\n"
                                                  L"arguments=<a\\=b>\n"
                                                  L"[JavaOptions]\n"
                                                  L"java-options=<-Dkey=value=more>\n"
                                                  L"java-options=<-Xmx1g>\n");
}

// Only a CR directly before a LF is part of the line end. The CR inside "inner\rcr" is data and
// has to survive, so removing every CR from the text would fail here.
TEST(CfgFile, CrLfReadsLikeLfAndTheLastLineNeedsNoLineEnd) {
    EXPECT_EQ(describeFixture(L"crlf.cfg"), L"[Application]\n"
                                            L"app.mainclass=<inner\rcr>\n"
                                            L"app.mainjar=<crlf.jar>\n"
                                            L"[ArgOptions]\n"
                                            L"arguments=<first>\n"
                                            L"arguments=<last-without-line-end>\n");
}

// The final CR has no LF after it, so it does not form a line end and stays as the last character
// of the value.
TEST(CfgFile, CrWithoutLfAtTheEndBelongsToTheLine) {
    EXPECT_EQ(describeFixture(L"final-cr.cfg"), L"[Application]\n"
                                                L"app.mainclass=<ends-with-cr\r>\n"
                                                L"app.mainjar=<lf.jar>\n");
}

// The mark is not stripped, so the first line does not begin with "[" and opens no section. Keys
// below it count as standing before any header and are dropped until the next header, here
// [JavaOptions].
TEST(CfgFile, ByteOrderMarkHidesAHeaderOnLineOne) {
    EXPECT_EQ(describeFixture(L"bom.cfg"), L"[JavaOptions]\n"
                                           L"java-options=<-Dkept=1>\n");
}

// The value with two non-ASCII letters shows the other side: valid multi-byte sequences are
// decoded, and one bad line does not affect the lines around it.
TEST(CfgFile, LinesOfInvalidUtf8AreSkipped) {
    // The invalid line before "app.runtime" is not a header either.
    EXPECT_EQ(describeFixture(L"invalid-utf8.cfg"), L"[Application]\n"
                                                    L"app.mainclass=<Gr\u00fc\u00dfe>\n"
                                                    L"app.runtime=<runtime>\n");
}

// A broken header makes the whole load fail, with no partly filled result. Line numbers in the
// message start at 1, and the path appears in UTF-8 between brackets.
TEST(CfgFile, HeaderWithoutClosingBracketFailsWithItsLineNumber) {
    const WideString path = fixture(L"missing-bracket.cfg");
    EXPECT_EQ(loadFailure(path), "Error parsing [" + tstrings::encodeUtf8(path) +
                                     "] file at 3: Missing ']' character");
}

// A line that is dropped for its encoding still advances the counter. Otherwise the message would
// give a number below 3 and point to the wrong line in an editor.
TEST(CfgFile, InvalidUtf8LinesCountForLineNumbers) {
    const WideString path = fixture(L"invalid-utf8-line-count.cfg");
    EXPECT_EQ(loadFailure(path), "Error parsing [" + tstrings::encodeUtf8(path) +
                                     "] file at 3: Missing ']' character");
}

// The plain message of the failure that reading the property raises, after
// checking that the raised text is the position of CfgFile::readProperty
// followed by that message; empty when the reading raises nothing.
std::string readFailure(const CfgFile& cfg, const SectionName& section,
                        const PropertyName& property, CfgFile::Reading reading) {
    try {
        cfg.readProperty(section, property, reading);
    } catch (const JpError<std::runtime_error>& error) {
        const std::string text = error.what();
        // The position is only searched for here, while loadFailure checks the entire prefix. The
        // message itself comes from plainMessage() and is compared by the caller.
        EXPECT_NE(text.find(") at CfgFile::readProperty(): "), std::string::npos) << text;
        return error.plainMessage();
    }
    // The empty text stands for a reading that raised nothing. It cannot be mistaken for one of
    // the expected failures, since each of those begins with "Error parsing".
    return std::string();
}

// A value that holds a NUL cannot reach the JVM as written, and a path that
// holds one names nothing: it is refused, with its line, when it is read, and
// only then. A reading of the last value takes no other; a later block of a
// section replaces the earlier one's values, and an expanded copy keeps the
// lines. Where the NUL is in a line that stores nothing (a comment, an unknown
// key, a key outside a section) the line is dropped as before.
TEST(CfgFile, ValueHoldingNulIsRefusedWithItsLineNumberWhenRead) {
    using Reading = CfgFile::Reading;
    test::TempDir dir;
    const struct {
        std::string content;
        const SectionName& section;
        const PropertyName& property;
        Reading reading;
        // Null means that the reading has to succeed; otherwise this is the tail of the message,
        // after the path.
        const char* failure;
    } cases[] = {
        {withNul("[JavaOptions]\n;c\njava-options=-Da=\0b\n"), SectionName::JavaOptions,
         PropertyName::javaOptions, Reading::EveryValue,
         "at 3: The value of java-options holds a NUL character"},
        {withNul("[Application]\r\napp.mainclass=h.Ma\0in"), SectionName::Application,
         PropertyName::mainClass, Reading::LastValue,
         "at 2: The value of app.mainclass holds a NUL character"},
        {withNul("[Application]\napp.runtime=/x\0/y\n[ArgOptions]\n"), SectionName::Application,
         PropertyName::runtime, Reading::LastValue,
         "at 2: The value of app.runtime holds a NUL character"},
        {withNul("[Application]\napp.classpath=a\napp.classpath=b\0\napp.classpath=c\n"),
         SectionName::Application, PropertyName::classPath, Reading::EveryValue,
         "at 3: The value of app.classpath holds a NUL character"},
        {withNul("[Application]\napp.mainclass=a\0\napp.mainclass=b\n"), SectionName::Application,
         PropertyName::mainClass, Reading::EveryValue,
         "at 2: The value of app.mainclass holds a NUL character"},
        {withNul("[Application]\napp.mainclass=a\0\napp.mainclass=b\n"), SectionName::Application,
         PropertyName::mainClass, Reading::LastValue, nullptr},
        {withNul("[JavaOptions]\njava-options=\0\n[JavaOptions]\njava-options=-Xmx1m\n"),
         SectionName::JavaOptions, PropertyName::javaOptions, Reading::EveryValue, nullptr},
        {withNul("[JavaOptions]\njava-options=\0\n[JavaOptions]\nunknown=\n"),
         SectionName::JavaOptions, PropertyName::javaOptions, Reading::EveryValue,
         "at 2: The value of java-options holds a NUL character"},
        {withNul("[AppCDSJavaOptions]\njava-options=-X\0y\n[Application]\napp.version=1\0\n"),
         SectionName::JavaOptions, PropertyName::javaOptions, Reading::EveryValue, nullptr},
        {withNul("[Application]\njava-options=-X\0y\n"), SectionName::JavaOptions,
         PropertyName::javaOptions, Reading::EveryValue, nullptr},
    };
    // No content in the table holds a reference, so expansion leaves the values alone. The table
    // serves to obtain an expanded copy, whose line numbers have to be those of the loaded file.
    const Macros macros{{L"APPDIR", L"/app"}};
    for (const auto& c : cases) {
        // testing::Message prints a null pointer as "(null)", whereas a standard stream must not
        // be given a null character pointer. Cases without a failure depend on this.
        SCOPED_TRACE(testing::Message() << c.failure << " reading "
                                        << tstrings::encodeUtf8(WideString(c.property.name())));
        // The cases share one file name, so each round has to write its content before it loads.
        const WideString path = dir.write(L"with-zero.cfg", c.content);
        // Loading and expanding happen outside readFailure on purpose of the rule under test: a
        // NUL in a value must not raise here, only when the property is read.
        const CfgFile loaded = CfgFile::load(path);
        const CfgFile expanded = loaded.expandMacros(macros);
        for (const CfgFile* cfg : {&loaded, &expanded}) {
            // The null check has to come before the joining, because appending a null character
            // pointer to a std::string is undefined.
            EXPECT_EQ(readFailure(*cfg, c.section, c.property, c.reading),
                      c.failure
                          ? "Error parsing [" + tstrings::encodeUtf8(path) + "] file " + c.failure
                          : "");
        }
    }
    // [Other] is not a recognised section, so even the known key app.mainclass stores nothing
    // below it. The load has to pass and leave no value at all.
    const WideString path = dir.write(
        L"dropped.cfg", withNul("[Application]\n;\0\nunknown=\0\n[Other]\napp.mainclass=\0\n"));
    EXPECT_EQ(describe(CfgFile::load(path)), L"");
}

// A value that replaces the one read from the file is no longer the file's.
TEST(CfgFile, ReplacedValueHoldingNulIsNoLongerRefused) {
    test::TempDir dir;
    const WideString path = dir.write(L"with-zero.cfg", withNul("[ArgOptions]\narguments=a\0b\n"));
    CfgFile cfg = CfgFile::load(path);
    // The new list takes the place of both the value and what was remembered about its NUL. If
    // that record outlived the value, the reading below would still raise, although "x" holds no
    // NUL.
    cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments, {L"x"});
    const CfgFile::Property* read = cfg.readProperty(
        SectionName::ArgOptions, PropertyName::arguments, CfgFile::Reading::EveryValue);
    // readProperty returns a pointer, so the test stops here on null instead of dereferencing it
    // in the next check.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->second, StringArray{L"x"});
}

// A file larger than the launcher reads is refused before it is read, with its
// size: a sparse one here.
TEST(CfgFile, FileBeyondTheSizeLimitIsRefusedWithItsSize) {
    test::TempDir dir;
    // The content is a valid header, so the size is the only reason for a refusal.
    const WideString path = dir.write(L"big.cfg", "[Application]\n");
    // One byte above the limit, 16777217, is the smallest size that is refused.
    const unsigned long long size = FileUtils::maxInputFileBytes + 1;
    // Growing a file this way fills it with zero bytes, and no 16 MiB of data has to be written by
    // the test.
    std::filesystem::resize_file(dir.fsPath() / "big.cfg", size);
    // The message below spells the limit out as text, so this check ties the constant to it.
    // Changing the limit means changing both.
    EXPECT_EQ(FileUtils::maxInputFileBytes, 16ULL * 1024 * 1024);
    EXPECT_EQ(loadFailure(path), "\"" + tstrings::encodeUtf8(path) +
                                     "\" file is too large: " + std::to_string(size) +
                                     " bytes, more than the 16777216 bytes (16 MiB) that the "
                                     "launcher reads");
}

TEST(CfgFile, MissingFileFailsToOpenWithTheRuntimeErrorText) {
    test::TempDir dir;
    // The folder exists and only the last part is missing, which gives ENOENT. The letter outside
    // ASCII shows that the path reaches the message as UTF-8.
    const WideString path = dir.path() + L"/missing-\u00e4.cfg";
    EXPECT_EQ(loadFailure(path),
              "Error opening \"" + tstrings::encodeUtf8(path) + "\" file: " + errorTextOf(ENOENT));
}

// Windows refuses to open a directory (EACCES); Linux opens it and the read
// fails (EISDIR). Either way it is an open error.
TEST(CfgFile, DirectoryFailsToOpenWithThePlatformsErrorText) {
    test::TempDir dir;
    EXPECT_EQ(loadFailure(dir.path()),
              "Error opening \"" + tstrings::encodeUtf8(dir.path()) +
                  "\" file: " + errorTextOf(test::platform::errnoOfReadingADirectory));
}

TEST(CfgFile, RelativePathIsReportedAsGiven) {
    test::TempDir dir;
    // The declaration order matters: locals are destroyed in reverse, so this object goes before
    // the temporary directory does.
    test::CurrentDirectory inside(dir.path());
    // The message holds "app.cfg" just as it was passed, not resolved against the current
    // directory.
    EXPECT_EQ(loadFailure(L"app.cfg"), "Error opening \"app.cfg\" file: " + errorTextOf(ENOENT));
}

TEST(CfgFile, AsStringGivesTheLastValue) {
    const CfgFile cfg = CfgFile::load(fixture(L"separators.cfg"));
    const CfgFile::Properties& options = cfg.getProperties(SectionName::JavaOptions);
    const auto found = options.find(PropertyName::javaOptions);
    // The iterator is dereferenced below, so a missing key has to stop the test here.
    ASSERT_NE(found, options.end());
    // The fixture stores two java-options, -Dkey=value=more and then -Xmx1g, and the later one
    // wins.
    EXPECT_EQ(CfgFile::asString(*found), L"-Xmx1g");
    EXPECT_EQ(CfgFile::asString(property({L"only"})), L"only");
}

TEST(CfgFile, AsPathListJoinsWithThePlatformListSeparator) {
    // The expected texts are built from the platform's separator, so the same checks hold where it
    // differs.
    const WideString separator = FileUtils::pathListSeparator();
    EXPECT_EQ(CfgFile::asPathList(property({L"a.jar", L"b.jar"})), L"a.jar" + separator + L"b.jar");
    // An empty element keeps its place: x, empty, z gives two separators in a row. Skipping empty
    // values would shorten the list.
    EXPECT_EQ(CfgFile::asPathList(property({L"x", L"", L"z"})),
              L"x" + separator + separator + L"z");
    EXPECT_EQ(CfgFile::asPathList(property({L"one.jar"})), L"one.jar");
    EXPECT_EQ(CfgFile::asPathList(property({L""})), L"");
}

TEST(CfgFile, AsBooleanReadsTrueOrALeadingNonZeroInteger) {
    // Two rules apply side by side. The word is compared as a whole and without regard to case, so
    // " true" and "true " fail. The number is read from the front, where leading blanks and a sign
    // are accepted and trailing text is ignored: "  7" gives 7 and "12abc" gives 12, while "-0" is
    // zero and "x1" has no leading number.
    const struct {
        const wchar_t* value;
        bool expected;
    } cases[] = {
        {L"true", true},   {L"TRUE", true},   {L"tRuE", true},   {L"1", true},
        {L"-1", true},     {L"+3", true},     {L"  7", true},    {L"12abc", true},
        {L"false", false}, {L"0", false},     {L"-0", false},    {L"yes", false},
        {L"", false},      {L" true", false}, {L"true ", false}, {L"x1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CfgFile::asBoolean(property({c.value})), c.expected)
            << tstrings::encodeUtf8(c.value);
    }
    // Only the last value counts.
    EXPECT_TRUE(CfgFile::asBoolean(property({L"false", L"true"})));
    // The last value "0" decides, although an earlier one says true.
    EXPECT_FALSE(CfgFile::asBoolean(property({L"true", L"0"})));
}

TEST(CfgFile, SetPropertyValueCreatesTheSectionWithJustThatProperty) {
    CfgFile cfg = CfgFile::load(fixture(L"sections-replaced.cfg"));
    // The section has to be absent at the start, or the test would show a replacement instead of a
    // creation.
    ASSERT_TRUE(cfg.getProperties(SectionName::ArgOptions).empty());
    CfgFile& same =
        cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments, {L"one", L"two"});
    // The method returns the object it was called on, not a copy, so calls can be chained.
    EXPECT_EQ(&same, &cfg);
    EXPECT_EQ(describe(cfg), L"[Application]\n"
                             L"app.mainjar=<second.jar>\n"
                             L"[ArgOptions]\n"
                             L"arguments=<one>\n"
                             L"arguments=<two>\n"
                             L"[JavaOptions]\n"
                             L"java-options=<-Dfirst=1>\n");
}

TEST(CfgFile, SetPropertyValueReplacesOnlyThatProperty) {
    CfgFile cfg = CfgFile::load(fixture(L"separators.cfg"));
    // Both earlier arguments, the empty one and a\=b, give way to the single new value; the list
    // is replaced, not extended.
    cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments, {L"new"});
    // Here the section exists but the key does not. The key is added beside the others and sorts
    // before app.memory.
    cfg.setPropertyValue(SectionName::Application, PropertyName::mainJar, {L"main.jar"});
    EXPECT_EQ(describe(cfg), L"[Application]\n"
                             L"app.mainjar=<main.jar>\n"
                             L"app.memory=< blank after>\n"
                             L"app.modulepath=<>\n"
                             L"app.runtime=<>\n"
                             L"app.splash=<=starts-with-equals>\n"
                             L"[ArgOptions]\n"
                             L"arguments=<new>\n"
                             L"[JavaOptions]\n"
                             L"java-options=<-Dkey=value=more>\n"
                             L"java-options=<-Xmx1g>\n");
}

TEST(CfgFile, SetPropertyValueWithoutValuesRemovesTheProperty) {
    CfgFile cfg;
    cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments, {L"a"});
    cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments, {});
    // An empty text means that the key itself is gone. If it had stayed with an empty list,
    // describe would still print "[ArgOptions]".
    EXPECT_EQ(describe(cfg), L"");
    // A property without values is a legal argument for the conversions: there is no last value to
    // take, so the results are the empty text and false.
    EXPECT_EQ(CfgFile::asString(property({})), L"");
    EXPECT_FALSE(CfgFile::asBoolean(property({})));
}

TEST(CfgFile, CopiesShareNothing) {
    const CfgFile original = CfgFile::load(fixture(L"sections-replaced.cfg"));
    CfgFile copy = original;
    copy.setPropertyValue(SectionName::Application, PropertyName::mainJar, {L"changed.jar"});
    EXPECT_EQ(CfgFile::asString(
                  *original.getProperties(SectionName::Application).find(PropertyName::mainJar)),
              L"second.jar");
    const CfgFile::Properties& absent = original.getProperties(SectionName::ArgOptions);
    EXPECT_TRUE(absent.empty());
    // Lookups of two different absent sections return the same object. A miss therefore adds
    // nothing to the configuration and hands out a reference to one shared empty map.
    EXPECT_EQ(&absent, &original.getProperties(SectionName::AppCDSJavaOptions));
}

// The Windows text mode ends the text at a Ctrl-Z byte, here in the middle of a
// value: what follows, a whole section included, is not read. Without a text
// mode (Linux) it is a character like any other.
TEST(CfgFile, CtrlZEndsTheTextOnlyWhereThePlatformSays) {
    const CfgFile cfg = CfgFile::load(fixture(L"ctrl-z.cfg"));
    const CfgFile::Properties& application = cfg.getProperties(SectionName::Application);
    const CfgFile::Properties& javaOptions = cfg.getProperties(SectionName::JavaOptions);
    if (test::platform::ctrlZEndsTheText) {
        // The value is cut at the Ctrl-Z byte but still stored, since a last line needs no line
        // end.
        EXPECT_EQ(application.at(PropertyName::mainClass), StringArray{L"Ma"});
        EXPECT_TRUE(javaOptions.empty());
    } else {
        // A hex escape takes in as many hex digits as follow it. The "i" is not one, so the escape
        // ends at 1a and the literal holds M, a, Ctrl-Z, i, n.
        EXPECT_EQ(application.at(PropertyName::mainClass), StringArray{L"Ma\x1ain"});
        EXPECT_EQ(javaOptions.at(PropertyName::javaOptions), StringArray{L"-Xmx1g"});
    }
}

} // namespace
