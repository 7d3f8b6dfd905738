// Tests of the failure report channel between the waiting launcher and the
// restarted one: how the child finds it, that nothing else can pass for it, and
// what travels through it.
#include "WinFailureReport.h"

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "SysInfo.h"

namespace {

// Both ends of the channel live in one process here. create() makes the parent's section and
// publishes its handle number in an environment variable; takeInherited() turns that number back
// into a channel, as the restarted launcher would. A duplicated handle plays the inherited one, so
// that each end works on a handle of its own, and read() on the parent then shows what write() on
// the child left in the section.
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

// If the query fails, flags stays 0 and the answer is false, next to the recorded failure.
bool isInheritable(HANDLE handle) {
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(handle, &flags));
    return (flags & HANDLE_FLAG_INHERIT) != 0;
}

TEST(WinFailureReport, TheChildFindsTheSectionByItsNumberAndHidesIt) {
    test::EnvGuard env;
    const std::unique_ptr<FailureReport> parent = FailureReport::create();
    ASSERT_TRUE(parent);
    EXPECT_EQ(SysInfo::envVariable(FailureReport::variable), numberOf(parent->handle()));
    EXPECT_TRUE(isInheritable(parent->handle()));
    // Taken before childStarted(), and inheritable, so that the last check of this test shows
    // takeInherited() clearing the flag itself.
    const HANDLE inherited = duplicate(parent->handle(), true);
    parent->childStarted();
    EXPECT_FALSE(SysInfo::hasEnvVariable(FailureReport::variable));
    EXPECT_FALSE(isInheritable(parent->handle()));

    // childStarted() has removed the variable from this process; the child would still have it in
    // the environment it was started with.
    env.set(FailureReport::variable, numberOf(inherited));
    const std::unique_ptr<FailureReport> child = FailureReport::takeInherited();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->handle(), inherited);
    // Neither the Java application nor what it starts gets it.
    EXPECT_FALSE(SysInfo::hasEnvVariable(FailureReport::variable));
    EXPECT_FALSE(isInheritable(inherited));
}

TEST(WinFailureReport, WhatTheChildWritesTheParentReadsAndNothingElse) {
    test::EnvGuard env;
    const std::unique_ptr<FailureReport> parent = FailureReport::create();
    ASSERT_TRUE(parent);
    EXPECT_FALSE(parent->read()) << "a report before any was written";
    // Replaces the number that create() published, which names the parent's own handle. The copy
    // need not be inheritable, as no process is started.
    env.set(FailureReport::variable, numberOf(duplicate(parent->handle(), false)));
    const std::unique_ptr<FailureReport> child = FailureReport::takeInherited();
    ASSERT_TRUE(child);
    // Line breaks and characters outside ASCII must survive in both parts, one wide and one UTF-8.
    // The narrow literal is split after \xb6 because the "e" would otherwise be read as a further
    // hex digit.
    const StartFailureBox::ChildReport written{
        L"Hello could not start.\n\nFailed in Z\u00f6e \u4e2d", "Failed in Z\xc3\xb6"
                                                                "e \xe4\xb8\xad"};
    ASSERT_TRUE(child->write(written));
    const std::optional<StartFailureBox::ChildReport> read = parent->read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->launcherPart, written.launcherPart);
    EXPECT_EQ(read->standardErrorLine, written.standardErrorLine);
}

TEST(WinFailureReport, AReportLongerThanTheSectionIsCutAtACharacter) {
    test::EnvGuard env;
    const std::unique_ptr<FailureReport> parent = FailureReport::create();
    ASSERT_TRUE(parent);
    env.set(FailureReport::variable, numberOf(duplicate(parent->handle(), false)));
    const std::unique_ptr<FailureReport> child = FailureReport::takeInherited();
    ASSERT_TRUE(child);
    // This character takes two bytes in UTF-8 as in UTF-16, so a cut at an arbitrary byte could
    // split it; the comparison with the start of the text would show that.
    const WideString longText(FailureReport::size, L'\u00e4');
    ASSERT_TRUE(child->write({longText, std::string(100, 'x')}));
    const std::optional<StartFailureBox::ChildReport> read = parent->read();
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->launcherPart.empty());
    EXPECT_LT(read->launcherPart.size(), longText.size());
    EXPECT_EQ(read->launcherPart, longText.substr(0, read->launcherPart.size()));
    // The launcher's part comes first and uses up the room, so even the short second part is
    // dropped.
    EXPECT_TRUE(read->standardErrorLine.empty());
}

TEST(WinFailureReport, ANumberThatNamesNoSectionIsNoChannel) {
    test::EnvGuard env;
    // A valid handle of the wrong kind: parsing the number is not enough to accept it.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(event);
    // In turn: no digits, the null handle, digits followed by text, a handle that is no section,
    // and a number far beyond 64 bits.
    for (const WideString& value :
         {WideString(L"not a number"), WideString(L"0"), WideString(L"12x"), numberOf(event),
          WideString(L"999999999999999999999999999999999999")}) {
        SCOPED_TRACE(tstrings::encodeUtf8(value));
        env.set(FailureReport::variable, value);
        EXPECT_FALSE(FailureReport::takeInherited());
        // The variable is removed even when its value is refused.
        EXPECT_FALSE(SysInfo::hasEnvVariable(FailureReport::variable));
    }
    // The event is not taken over: it is still open.
    EXPECT_TRUE(CloseHandle(event));
    env.unset(FailureReport::variable);
    EXPECT_FALSE(FailureReport::takeInherited());
}

} // namespace
