// Tests of reading the package name from the application directory.
#include "PackageFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "LogCapture.h"
#include "PlatformFacts.h"
#include "TestFiles.h"

namespace {

// The tests set up a temporary application directory, with or without a .package entry, call
// PackageFile::loadFromAppDir on it, and check the name it returns, the log records it writes or
// the error it raises. Where records are checked, the capture starts after the file is written and
// before the load, so it holds the records of the load alone. Errors are caught as JpErrorBase and
// compared by their plain message, which carries no source position. Path texts in expected
// messages come from the helper that made the entry.
struct NameCase {
    const char* content;
    const wchar_t* name;
};

TEST(PackageFile, NameIsTheFirstLineAsWritten) {
    // The name ends at the first LF, and a CR directly before that LF goes with it. A CR elsewhere
    // stays: "Trailing\r" has no LF after it and "Inner\rCR" holds it in the middle. Blanks, tabs
    // and a byte order mark are part of the name too.
    const NameCase cases[] = {
        {"MyApp\r\n", L"MyApp"},
        {"MyApp\n", L"MyApp"},
        {" MyApp \r\n", L" MyApp "},
        {"\tMy App\t", L"\tMy App\t"},
        {"First\r\nSecond\r\n", L"First"},
        {"First\nSecond", L"First"},
        {"NoLineEnd", L"NoLineEnd"},
        {"Trailing\r", L"Trailing\r"},
        {"Inner\rCR\n", L"Inner\rCR"},
        {"J\xC3\xBCrgen\n", L"J\u00fcrgen"},
        {"\xEF\xBB\xBFMyApp\n", L"\ufeffMyApp"},
        {"\n", L""},
        {"\r\nSecond", L""},
    };
    for (const NameCase& c : cases) {
        // A new directory for each case keeps the file of one case out of the next.
        test::TempDir appDir;
        appDir.write(L".package", c.content);
        EXPECT_EQ(PackageFile::loadFromAppDir(appDir.path()).packageName(), c.name)
            << "content: " << c.content;
    }
}

TEST(PackageFile, MissingFileGivesAnEmptyNameWithoutRecords) {
    test::TempDir appDir;
    test::LogCapture capture;
    EXPECT_EQ(PackageFile::loadFromAppDir(appDir.path()).packageName(), L"");
    // A missing file is a normal state, not an error: neither a read record nor a name record is
    // written.
    EXPECT_TRUE(capture.records().empty());
}

TEST(PackageFile, EmptyFileGivesAnEmptyNameAndOnlyTheReadRecord) {
    test::TempDir appDir;
    const WideString path = appDir.write(L".package", "");
    test::LogCapture capture;
    EXPECT_EQ(PackageFile::loadFromAppDir(appDir.path()).packageName(), L"");
    // The read record tells an empty file from a missing one, and the lack of a name record tells
    // it from a file whose first line is empty. ASSERT stops the test before records()[0] could be
    // read from an empty list.
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].level, L"TRACE");
    EXPECT_EQ(capture.records()[0].message, L"Read \"" + path + L"\" package file");
    EXPECT_EQ(capture.records()[0].function, L"PackageFile::loadFromAppDir");
    EXPECT_EQ(capture.records()[0].file, L"PackageFile.cpp");
}

TEST(PackageFile, RecordsThePathAndTheName) {
    test::TempDir appDir;
    const WideString path = appDir.write(L".package", " Spaced Name \r\n");
    // The message checks below rely on the helper spelling the path exactly as joinPath does.
    EXPECT_EQ(path, FileUtils::joinPath(appDir.path(), L".package"));
    test::LogCapture capture;
    EXPECT_EQ(PackageFile::loadFromAppDir(appDir.path()).packageName(), L" Spaced Name ");
    EXPECT_EQ(capture.messages(L"TRACE"),
              (std::vector<WideString>{L"Read \"" + path + L"\" package file",
                                       L"Package name is [ Spaced Name ]"}));
}

TEST(PackageFile, EmptyFirstLineRecordsAnEmptyName) {
    test::TempDir appDir;
    appDir.write(L".package", "\nSecond\n");
    test::LogCapture capture;
    EXPECT_EQ(PackageFile::loadFromAppDir(appDir.path()).packageName(), L"");
    const std::vector<WideString> messages = capture.messages(L"TRACE");
    // An empty first line was still read as a line, so a name record follows the read record,
    // unlike with an empty file.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], L"Package name is []");
}

// A name is read up to 4096 bytes; a longer first line is no name, and reading
// stops soon after that many bytes however long the line is.
TEST(PackageFile, FirstLineLongerThanANameFailsPlainly) {
    // Exactly at the limit: 4096 bytes pass and 4097 fail. The line end is not counted, so 4096
    // bytes plus CR LF still fit, and neither is what follows on later lines. The last case has
    // 10485761 bytes, below the file size limit of 16777216, so it is the length of the line that
    // refuses it.
    const std::string longest(4096, 'n');
    const struct {
        std::string content;
        bool fits;
    } cases[] = {
        {longest, true},
        {longest + "\r\n" + std::string(100, 's'), true},
        {longest + "\n", true},
        {longest + "x", false},
        {longest + "x\r\n", false},
        {std::string(10 * 1024 * 1024, 'n') + "\n", false},
    };
    for (const auto& c : cases) {
        // The trace shows the size, because the content may be 10 MiB long.
        SCOPED_TRACE(c.content.size());
        test::TempDir appDir;
        const WideString path = appDir.write(L".package", c.content);
        if (c.fits) {
            // The name is plain ASCII, so widening it character by character gives the same text
            // as decoding it.
            EXPECT_EQ(PackageFile::loadFromAppDir(appDir.path()).packageName(),
                      WideString(longest.begin(), longest.end()));
            continue;
        }
        try {
            PackageFile::loadFromAppDir(appDir.path());
            // ADD_FAILURE, unlike FAIL, lets the remaining cases run.
            ADD_FAILURE() << "a line too long for a name was read as the name";
        } catch (const JpErrorBase& error) {
            EXPECT_EQ(error.plainMessage(),
                      tstrings::encodeUtf8(L"The first line of \"" + path +
                                           L"\" file is too long for a package name: more "
                                           L"than 4096 bytes"));
        }
    }
}

// A NUL would cut every path made of the name; a file larger than the launcher
// reads is no package file (a sparse one here). Both are refused, naming the
// file.
TEST(PackageFile, NameHoldingNulAndFileBeyondTheSizeLimitAreRefused) {
    // One byte over the limit, 16777216 + 1 = 16777217, which is the number the expected message
    // states.
    const unsigned long long tooLarge = FileUtils::maxInputFileBytes + 1;
    const struct {
        // The contents with a NUL are built with an explicit length of 3, since a string made from
        // the bare literal would end at the NUL.
        std::string content;
        // Zero leaves the file as written; another value is the length the file is extended to.
        unsigned long long size;
        const wchar_t* message;
    } cases[] = {
        {std::string("a\0b", 3), 0,
         L"\" file holds a NUL character, which no package name can hold"},
        {std::string("\0\r\n", 3), 0,
         L"\" file holds a NUL character, which no package name can hold"},
        {"Name\n", tooLarge,
         L"\" file is too large: 16777217 bytes, more than the 16777216 bytes (16 MiB) that "
         L"the launcher reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tstrings::encodeUtf8(c.message));
        test::TempDir appDir;
        const WideString path = appDir.write(L".package", c.content);
        if (c.size != 0) {
            // Extending adds zero bytes after "Name\n" without writing them out. The first line
            // alone would be a valid name, so the refusal can only come from the size.
            std::filesystem::resize_file(appDir.fsPath() / ".package", c.size);
        }
        try {
            PackageFile::loadFromAppDir(appDir.path());
            ADD_FAILURE() << "the file was read";
        } catch (const JpErrorBase& error) {
            // The size error names the file itself, the NUL error the first line of the file.
            const WideString start = c.size != 0 ? L"\"" : L"The first line of \"";
            EXPECT_EQ(error.plainMessage(), tstrings::encodeUtf8(start + path + c.message));
        }
    }
}

TEST(PackageFile, DirectoryNamedLikeTheFileCannotBeOpened) {
    test::TempDir appDir;
    const WideString path = appDir.makeDirectory(L".package");
    try {
        PackageFile::loadFromAppDir(appDir.path());
        FAIL() << "a directory was read as the package file";
    } catch (const JpErrorBase& error) {
        const std::string expected =
            tstrings::encodeUtf8(L"Error opening \"" + path + L"\" file: ");
        // Finding the text at position 0 means the message starts with it. The reason after the
        // colon is left open, and printed when the check fails.
        EXPECT_EQ(std::string(error.plainMessage()).rfind(expected, 0), 0u) << error.plainMessage();
        // The cast throws std::bad_cast if the error is not a std::runtime_error as well. Its
        // what() puts the source position before the plain message.
        const std::string composed = dynamic_cast<const std::runtime_error&>(error).what();
        EXPECT_EQ(composed.rfind("PackageFile.cpp(", 0), 0u) << composed;
        EXPECT_NE(composed.find(") at PackageFile::loadFromAppDir(): Error opening"),
                  std::string::npos)
            << composed;
    }
}

// The Windows text mode ends the text at a Ctrl-Z byte; without a text mode
// (Linux) it is part of the name.
TEST(PackageFile, CtrlZEndsTheNameOnlyWhereThePlatformSays) {
    test::TempDir appDir;
    // The literal is split because a hex escape takes in every hex digit that follows: the A of
    // "App" would become part of the escape.
    appDir.write(L".package", "My\x1a"
                              "App\r\n");
    EXPECT_EQ(PackageFile::loadFromAppDir(appDir.path()).packageName(),
              test::platform::ctrlZEndsTheText ? WideString(L"My")
                                               : WideString(L"My\x1a"
                                                            L"App"));
}

} // namespace
