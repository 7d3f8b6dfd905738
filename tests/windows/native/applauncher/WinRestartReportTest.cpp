// Tests of the failure report channel between the waiting launcher and the
// restarted one: how the child finds it, that nothing else can pass for it, and
// what travels through it.
#include "WinRestartReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "EnvGuard.h"
#include "SysInfo.h"

namespace {

WideString numberOf(HANDLE handle) {
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

// A second handle of the section, as the child's inherited one would be.
HANDLE duplicate(HANDLE handle, bool inheritable) {
    HANDLE copy = nullptr;
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0,
                                inheritable, DUPLICATE_SAME_ACCESS));
    return copy;
}

bool isInheritable(HANDLE handle) {
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(handle, &flags));
    return (flags & HANDLE_FLAG_INHERIT) != 0;
}

// The child's side as the launch takes it: the variable out of the environment,
// then the channel it names.
std::unique_ptr<FailureReport> takeInherited() {
    return FailureReport::open(FailureReport::takeVariable());
}

// The child's side of the parent's section, handed over in the variable as a
// handle of the child's own and taken as the launch takes it.
std::unique_ptr<FailureReport> childOf(const FailureReport& parent, test::EnvGuard& env) {
    env.set(FailureReport::variable, numberOf(duplicate(parent.handle(), false)));
    return takeInherited();
}

using State = StartFailureBox::ChildReport::State;

StartFailureBox::ChildReport failedWith(const WideString& message, const std::string& line) {
    StartFailureBox::ChildReport report;
    report.state = State::Failed;
    report.message = message;
    report.standardErrorLine = line;
    return report;
}

TEST(WinRestartReport, TheChildFindsTheSectionByItsNumberAndHidesIt) {
    test::EnvGuard env;
    const std::unique_ptr<FailureReport> parent = FailureReport::create();
    ASSERT_TRUE(parent);
    EXPECT_EQ(SysInfo::envVariable(FailureReport::variable), numberOf(parent->handle()));
    EXPECT_TRUE(isInheritable(parent->handle()));
    const HANDLE inherited = duplicate(parent->handle(), true);
    parent->childStarted();
    EXPECT_FALSE(SysInfo::hasEnvVariable(FailureReport::variable));
    EXPECT_FALSE(isInheritable(parent->handle()));

    env.set(FailureReport::variable, numberOf(inherited));
    const WideString value = FailureReport::takeVariable();
    // Neither the Java application nor what it starts gets it.
    EXPECT_FALSE(SysInfo::hasEnvVariable(FailureReport::variable));
    EXPECT_EQ(value, numberOf(inherited));
    const std::unique_ptr<FailureReport> child = FailureReport::open(value);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->handle(), inherited);
    EXPECT_FALSE(isInheritable(inherited));
}

TEST(WinRestartReport, WhatTheChildWritesTheParentReadsAndNothingElse) {
    test::EnvGuard env;
    const std::unique_ptr<FailureReport> parent = FailureReport::create();
    ASSERT_TRUE(parent);
    EXPECT_FALSE(parent->read()) << "a report before any was written";
    const std::unique_ptr<FailureReport> child = childOf(*parent, env);
    ASSERT_TRUE(child);
    StartFailureBox::ChildReport starting;
    starting.state = State::StartingJvm;
    ASSERT_TRUE(child->write(starting));
    std::optional<StartFailureBox::ChildReport> read = parent->read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->state, State::StartingJvm);
    EXPECT_FALSE(read->failure);

    StartFailureBox::ChildReport written =
        failedWith(L"Failed in Z\u00f6e \u4e2d", "Failed in Z\xc3\xb6"
                                                 "e \xe4\xb8\xad");
    StartFailure failure{
        StartFailure::Kind::InstallPathTooLong, L"C:\\\u00e9\\Hello.exe", {2, 206}, 300, 259};
    failure.context = L"ctx";
    written.failure = failure;
    ASSERT_TRUE(child->write(written));
    read = parent->read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->state, State::Failed);
    EXPECT_EQ(read->message, written.message);
    EXPECT_EQ(read->standardErrorLine, written.standardErrorLine);
    ASSERT_TRUE(read->failure);
    EXPECT_EQ(read->failure->kind, failure.kind);
    EXPECT_EQ(read->failure->subject, failure.subject);
    EXPECT_EQ(read->failure->codes, failure.codes);
    EXPECT_EQ(read->failure->length, 300u);
    EXPECT_EQ(read->failure->limit, 259u);
    EXPECT_EQ(read->failure->context, L"ctx");
}

TEST(WinRestartReport, AReportLongerThanTheSectionIsCutAndBounded) {
    test::EnvGuard env;
    const std::unique_ptr<FailureReport> parent = FailureReport::create();
    ASSERT_TRUE(parent);
    const std::unique_ptr<FailureReport> child = childOf(*parent, env);
    ASSERT_TRUE(child);
    const WideString longText(FailureReport::size, L'\u00e4');
    ASSERT_TRUE(child->write(failedWith(longText, std::string(100, 'x'))));
    const std::optional<StartFailureBox::ChildReport> read = parent->read();
    ASSERT_TRUE(read);
    // One line, cut as a line of the Java runtime is.
    EXPECT_EQ(read->message, WideString(StartFailureBox::lineLimit - 1, L'\u00e4') + L"\u2026");
    EXPECT_TRUE(read->standardErrorLine.empty());
}

// What another process wrote into the section is read as the Java runtime's
// lines are: at most so many lines, each at most so long, text that is not
// UTF-8 taken in the ANSI code page.
TEST(WinRestartReport, TheParentBoundsAndDecodesWhatItReads) {
    test::EnvGuard env;
    const std::unique_ptr<FailureReport> parent = FailureReport::create();
    ASSERT_TRUE(parent);
    const std::unique_ptr<FailureReport> child = childOf(*parent, env);
    ASSERT_TRUE(child);
    WideString manyLines;
    for (int i = 0; i < 1300; ++i) {
        manyLines += L"line " + std::to_wstring(i) + L"\n";
    }
    ASSERT_TRUE(child->write(failedWith(manyLines, "")));
    std::optional<StartFailureBox::ChildReport> read = parent->read();
    ASSERT_TRUE(read);
    const std::vector<WideString> lines = tstrings::splitOn(read->message, L"\n");
    ASSERT_EQ(lines.size(), FailureReport::messageLineLimit);
    EXPECT_EQ(lines.front(), L"line 0");
    EXPECT_EQ(lines.back(), L"\u2026");

    // Bytes that are not UTF-8, as a forger would write them: "caf\xe9" in
    // Windows-1252 gives that word, not an empty text.
    ASSERT_TRUE(child->write(failedWith(L"cafe", "")));
    char* view = static_cast<char*>(
        MapViewOfFile(child->handle(), FILE_MAP_WRITE, 0, 0, FailureReport::size));
    ASSERT_TRUE(view);
    char* const end = view + FailureReport::size;
    const std::string cafe = "cafe";
    char* const word = std::search(view, end, cafe.begin(), cafe.end());
    ASSERT_NE(word, end);
    word[3] = '\xe9';
    UnmapViewOfFile(view);
    read = parent->read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->message, L"caf\u00e9");
    EXPECT_FALSE(read->failure);
}

TEST(WinRestartReport, OnlyDecimalDigitsWithoutLeadingZeroNameAHandle) {
    EXPECT_EQ(FailureReport::handleNumberOf(L"88"), std::uintptr_t{88});
    EXPECT_EQ(FailureReport::handleNumberOf(L"18446744073709551615"),
              std::uintptr_t{18446744073709551615ULL});
    for (const wchar_t* value : {L"", L" 88", L"88 ", L"+88", L"-88", L"0088", L"0", L"8\u0668",
                                 L"-18446744073709551528", L"18446744073709551616", L"0x58"}) {
        SCOPED_TRACE(tstrings::encodeUtf8(value));
        EXPECT_FALSE(FailureReport::handleNumberOf(value));
    }
}

TEST(WinRestartReport, ANumberThatNamesNoSectionIsNoChannel) {
    test::EnvGuard env;
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(event);
    for (const WideString& value :
         {WideString(L"not a number"), WideString(L"0"), WideString(L"12x"), numberOf(event),
          WideString(L"999999999999999999999999999999999999")}) {
        SCOPED_TRACE(tstrings::encodeUtf8(value));
        env.set(FailureReport::variable, value);
        EXPECT_FALSE(takeInherited());
        EXPECT_FALSE(SysInfo::hasEnvVariable(FailureReport::variable));
    }
    // The event is not taken over: it is still open.
    EXPECT_TRUE(CloseHandle(event));
    env.unset(FailureReport::variable);
    EXPECT_FALSE(takeInherited());
}

} // namespace
