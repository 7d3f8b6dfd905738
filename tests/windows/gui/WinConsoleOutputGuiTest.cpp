// Tests of UTF-8 text written to a C library stream that leads to a console: the
// console shows the characters of the text, whatever its own code page. Under Wine
// a console keeps what it shows only on a display, hence this program.
#include "WinConsoleOutput.h"

#include <gtest/gtest.h>

#include "WinHeaders.h"

namespace {

// A console of this test's own, and a C library stream onto it.
class ConsoleOutputGui : public ::testing::Test {
protected:
    void SetUp() override {
        FreeConsole();
        ASSERT_TRUE(AllocConsole()) << GetLastError();
        made = true;
        screen =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(screen, INVALID_HANDLE_VALUE) << GetLastError();
        file = _wfopen(L"CONOUT$", L"w");
        ASSERT_NE(file, nullptr);
    }

    void TearDown() override {
        if (file) {
            std::fclose(file);
        }
        if (screen != INVALID_HANDLE_VALUE) {
            CloseHandle(screen);
        }
        if (made) {
            FreeConsole();
        }
    }

    // The first row the console shows, without trailing blanks.
    std::wstring firstRow() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(screen, &info)) {
            ADD_FAILURE() << "GetConsoleScreenBufferInfo() failed, error " << GetLastError();
            return std::wstring();
        }
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, &row[0], static_cast<DWORD>(row.size()), COORD{0, 0},
                                    &read);
        row.resize(read);
        return row.substr(0, row.find_last_not_of(L' ') + 1);
    }

    bool made = false;
    HANDLE screen = INVALID_HANDLE_VALUE;
    std::FILE* file = nullptr;
};

TEST_F(ConsoleOutputGui, ConsoleShowsTheCharactersOfTheText) {
    // Beyond the console's code page and outside the Basic Multilingual Plane; the
    // C library's own bytes keep their place.
    EXPECT_TRUE(ConsoleOutput::writeUtf8(
        file, "gr\xc3\xbc\xc3\x9f \xe4\xb8\xad \xf0\x9f\x98\x80 \xc3\xa9"));
    std::fputs(" stdio", file);
    EXPECT_TRUE(ConsoleOutput::writeUtf8(file, " end\n"));
    EXPECT_EQ(firstRow(), L"gr\u00fc\u00df \u4e2d \U0001F600 \u00e9 stdio end");
}

} // namespace
