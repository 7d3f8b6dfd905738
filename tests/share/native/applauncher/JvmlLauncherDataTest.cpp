// Tests of the launch-data block: its size, its layout and the exported table
// functions that size and fill it.
#include "JvmLauncher.h"

#include <gtest/gtest.h>

#include "LaunchBlock.h"
#include "LogCapture.h"
#include "PlatformConventions.h"
#include "PlatformFacts.h"

namespace {

using test::addressAt;
using test::LaunchData;
using test::readAt;

// Environment texts take 2 bytes a unit on Windows (UTF-16) and 1 on Linux
// (UTF-8, ASCII here).
constexpr size_t envUnit = sizeof(wchar_t) == 2 ? 2 : 1;

// One launch description as wide texts. `describe` feeds it to a `Jvm`, while `formulaSize` and
// `expectBlockHolds` work out from the same texts what the block has to look like. The label only
// names the case in failure messages.
struct Description {
    const char* label;
    WideString path;
    StringArray args;
    std::vector<std::pair<WideString, WideString>> env;
};

// Arguments and pairs are added in the order given, and the block must keep that order. The calls
// append, so the `Jvm` passed in has to be a fresh one, or entries of an earlier description would
// stay in front.
void describe(Jvm& jvm, const Description& description) {
    jvm.setLibraryPath(description.path);
    for (const WideString& arg : description.args) {
        jvm.appendArgument(arg);
    }
    for (const auto& pair : description.env) {
        jvm.addEnvironmentPair(pair.first, pair.second);
    }
}

// The size by the block's formula, for ASCII texts.
size_t formulaSize(const Description& d) {
    // 40 bytes of header, the path with its ending zero, then one 8-byte entry per argument plus a
    // closing null entry. The empty description therefore still needs 40 + 1 + 8 = 49 bytes.
    size_t size = 40 + d.path.size() + 1 + 8 * (d.args.size() + 1);
    for (const WideString& arg : d.args) {
        size += arg.size() + 1;
    }
    for (const auto& pair : d.env) {
        // A pair costs an 8-byte entry in the name list and one in the value list, plus both texts
        // with their ending units. PATH with C:\a takes 8 + 5 + 8 + 5 = 26 bytes at one byte a
        // unit and 36 at two.
        size += 8 + envUnit * (pair.first.size() + 1) + 8 + envUnit * (pair.second.size() + 1);
    }
    return size;
}

// Other tests pick entries by position (2, 4 and 5), so a new description belongs at the end;
// inserting one earlier would silently change what those tests run on.
const std::vector<Description>& descriptions() {
    static const std::vector<Description> all{
        {"empty", L"", {}, {}},
        {"path only", L"C:/rt/bin/jli.dll", {}, {}},
        {"one argument", L"j", {L"app"}, {}},
        {"empty arguments", L"j", {L"", L"x", L""}, {}},
        {"one pair", L"j.dll", {L"app.exe", L"-jar", L"x.jar"}, {{L"PATH", L"C:\\a"}}},
        {"pairs with empty texts",
         L"lib",
         {L"a"},
         {{L"A", L""}, {L"", L"v"}, {L"LONG_NAME", L"1"}}},
        {"many arguments", L"j", StringArray(300, L"-Dsome.option=value"), {}},
    };
    return all;
}

// Reads a filled block back and compares it with the description.
void expectBlockHolds(const unsigned char* base, std::int32_t count, const Description& d) {
    const size_t size = static_cast<size_t>(count);
    const unsigned char* path = addressAt(base, 0);
    // The path text follows the 40-byte header directly, with no padding between them.
    EXPECT_EQ(test::offsetOf(base, path, size), 40);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(path)), tstrings::encodeUtf8(d.path));
    // Both counts are asserted rather than expected: the loops below follow stored addresses, and
    // a wrong count would lead them past the lists.
    ASSERT_EQ(readAt<std::int32_t>(base, 8), static_cast<std::int32_t>(d.args.size()));
    ASSERT_EQ(readAt<std::int32_t>(base, 12), static_cast<std::int32_t>(d.env.size()));
    const unsigned char* argList = addressAt(base, 16);
    for (size_t i = 0; i < d.args.size(); ++i) {
        const unsigned char* arg = addressAt(argList, 8 * i);
        ASSERT_GE(test::offsetOf(base, arg, size), 40);
        // Arguments are compared in the ANSI encoding, unlike the path, which is UTF-8. The two
        // differ only for non-ASCII texts.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(arg)), tstrings::encodeAnsi(d.args[i]));
    }
    // The argument list ends with a null entry that the count at offset 8 leaves out. The name and
    // value lists have no such entry, so the count at offset 12 is their only bound.
    EXPECT_EQ(addressAt(argList, 8 * d.args.size()), nullptr);
    const unsigned char* names = addressAt(base, 24);
    const unsigned char* values = addressAt(base, 32);
    for (size_t i = 0; i < d.env.size(); ++i) {
        const char* name = reinterpret_cast<const char*>(addressAt(names, 8 * i));
        const char* value = reinterpret_cast<const char*>(addressAt(values, 8 * i));
        // The stored text is UTF-16 on Windows, so it is brought back to UTF-8 before comparing;
        // read as a plain char string it would stop at the first zero byte.
        EXPECT_EQ(PlatformConventions::environmentTextAsUtf8(name),
                  tstrings::encodeUtf8(d.env[i].first));
        EXPECT_EQ(PlatformConventions::environmentTextAsUtf8(value),
                  tstrings::encodeUtf8(d.env[i].second));
    }
}

TEST(JvmlLauncherData, SizeFollowsTheFormulaAndEqualsTheFilledCount) {
    for (const Description& d : descriptions()) {
        Jvm jvm;
        describe(jvm, d);
        const LaunchData data(jvm);
        const std::int32_t size = data.size();
        EXPECT_EQ(size, static_cast<std::int32_t>(formulaSize(d))) << d.label;
        // The buffer starts as 0xA5 instead of zero, so an ending zero or null entry that was
        // never written shows up as a mismatch.
        std::vector<unsigned char> buffer(static_cast<size_t>(size) + 16, 0xA5);
        // This direct call takes no capacity, so the caller must have provided at least `size()`
        // bytes. It returns the count it filled, which has to agree with the count from sizing.
        EXPECT_EQ(
            data.data().initJvmlLauncherData(reinterpret_cast<JvmlLauncherData*>(buffer.data())),
            size)
            << d.label;
        expectBlockHolds(buffer.data(), size, d);
    }
}

// The worked example, every address and text at its offset: path 40-45,
// argument list 46-77, argument texts 78, 86, 91 (to 96), name list 97-104, then
// the name, the value list and the value, whose sizes depend on the platform's
// environment text form: 123 bytes in all on Linux (UTF-8), 133 on Windows
// (UTF-16).
TEST(JvmlLauncherData, WorkedExampleHasEveryRegionInPlace) {
    Jvm jvm;
    jvm.setLibraryPath(L"j.dll")
        .appendArgument(L"app.exe")
        .appendArgument(L"-jar")
        .appendArgument(L"x.jar")
        .addEnvironmentPair(L"PATH", L"C:\\a");
    const std::string name = test::platform::launchDataEnvironmentText(L"PATH");
    const std::string value = test::platform::launchDataEnvironmentText(L"C:\\a");
    // 105 is the name list at 97 plus its single 8-byte entry. `name` includes its ending unit, 5
    // bytes on Linux and 10 on Windows, which puts the value list at 110 or 115 and the value text
    // at 118 or 123.
    const size_t valueList = 105 + name.size();
    const size_t valueText = valueList + 8;
    const size_t size = valueText + value.size();
    const LaunchData data(jvm);
    ASSERT_EQ(data.size(), static_cast<std::int32_t>(size));
    std::vector<unsigned char> buffer(size, 0xEE);
    // A capacity of exactly the needed size is enough, and success is signalled by returning the
    // buffer's own address.
    ASSERT_EQ(data.fill(buffer, static_cast<std::int32_t>(size)),
              reinterpret_cast<JvmlLauncherData*>(buffer.data()));
    const unsigned char* base = buffer.data();

    // The block stores absolute addresses, not offsets. Bytes copied to another place would still
    // point into the first buffer.
    EXPECT_EQ(addressAt(base, 0), base + 40);
    EXPECT_EQ(readAt<std::int32_t>(base, 8), 3);
    EXPECT_EQ(readAt<std::int32_t>(base, 12), 1);
    // 46 is 40 plus the 6 bytes of "j.dll" with its zero. The lists are not aligned to 8 bytes, so
    // code that reads them must not assume aligned pointers.
    EXPECT_EQ(addressAt(base, 16), base + 46);
    EXPECT_EQ(addressAt(base, 24), base + 97);
    EXPECT_EQ(addressAt(base, 32), base + valueList);

    // The explicit length makes the ending zero part of the comparison; without it the literal
    // would be cut at that zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 40), 6), std::string("j.dll\0", 6));
    // The entries stand 8 bytes apart at 46, 54 and 62, with the null entry at 70. The texts start
    // right behind it at 78 and advance by length plus one: 78 + 8 = 86, 86 + 5 = 91.
    EXPECT_EQ(addressAt(base, 46), base + 78);
    EXPECT_EQ(addressAt(base, 54), base + 86);
    EXPECT_EQ(addressAt(base, 62), base + 91);
    EXPECT_EQ(addressAt(base, 70), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 78), 19),
              std::string("app.exe\0-jar\0x.jar\0", 19));

    EXPECT_EQ(addressAt(base, 97), base + 105);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 105), name.size()), name);
    EXPECT_EQ(addressAt(base, valueList), base + valueText);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + valueText), value.size()), value);
}

// Sizing has to count converted bytes, not wide characters. The value text takes 12 bytes in UTF-8
// and 18 in UTF-16, ending unit included, because the last character needs four bytes or two
// units. A count by characters would make the block too short.
TEST(JvmlLauncherData, NonAsciiTextsSizeAsTheirConvertedBytes) {
    Jvm jvm;
    jvm.setLibraryPath(L"C:/r\u00e9/jli").appendArgument(L"-Dname=J\u00fcrgen \u20ac");
    jvm.addEnvironmentPair(L"N\u00c4ME", L"v\u00e4lue \U0001F600");
    const LaunchData data(jvm);
    const std::int32_t size = data.size();
    std::vector<unsigned char> buffer(static_cast<size_t>(size), 0);
    ASSERT_EQ(data.fill(buffer, size), reinterpret_cast<JvmlLauncherData*>(buffer.data()));
    EXPECT_EQ(data.data().initJvmlLauncherData(reinterpret_cast<JvmlLauncherData*>(buffer.data())),
              size);
    const unsigned char* base = buffer.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(addressAt(base, 0))), "C:/r\xC3\xA9/jli");
    const unsigned char* values = addressAt(base, 32);
    const char* value = reinterpret_cast<const char*>(addressAt(values, 0));
    EXPECT_EQ(PlatformConventions::environmentTextAsUtf8(value), "v\xC3\xA4lue \xF0\x9F\x98\x80");
    // The last text ends exactly at the block's end.
    EXPECT_EQ(test::offsetOf(base, reinterpret_cast<const unsigned char*>(value), buffer.size()) +
                  static_cast<std::int64_t>(
                      PlatformConventions::encodeEnvironmentText(L"v\u00e4lue \U0001F600").size()),
              size);
}

TEST(JvmlLauncherData, BufferOneByteShortIsRefusedAndLeftUnchanged) {
    Jvm jvm;
    describe(jvm, descriptions()[4]);
    const LaunchData data(jvm);
    const std::int32_t size = data.size();
    std::vector<unsigned char> buffer(static_cast<size_t>(size), 0x5A);
    // The capacity has to be checked before the first write, since a caller that gets null may
    // still rely on the old contents of its buffer.
    EXPECT_EQ(data.fill(buffer, size - 1), nullptr);
    EXPECT_EQ(buffer, std::vector<unsigned char>(static_cast<size_t>(size), 0x5A));
}

TEST(JvmlLauncherData, BytesPastTheNeededCountStayUnchanged) {
    Jvm jvm;
    describe(jvm, descriptions()[5]);
    const LaunchData data(jvm);
    const std::int32_t size = data.size();
    std::vector<unsigned char> buffer(static_cast<size_t>(size) + 64, 0x3C);
    EXPECT_EQ(data.fill(buffer, size + 64), reinterpret_cast<JvmlLauncherData*>(buffer.data()));
    for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], 0x3C) << i;
    }
    // The fill pattern is 0x3C, so a zero here proves that writing reached the last counted byte.
    // Together with the loop above this pins the end of the block from both sides.
    EXPECT_EQ(buffer[static_cast<size_t>(size) - 1], 0) << "the last text's ending unit";
}

TEST(JvmlLauncherData, NoEnvironmentPairsLeavesBothListsAtTheBlocksEnd) {
    Jvm jvm;
    jvm.setLibraryPath(L"jli").appendArgument(L"a").appendArgument(L"bc");
    const LaunchData data(jvm);
    const std::int32_t size = data.size();
    // Header, "jli" with its zero, three list entries (two arguments and the null), then "a" and
    // "bc" with their zeros: 73 bytes.
    ASSERT_EQ(size, 40 + 4 + 24 + 2 + 3);
    std::vector<unsigned char> buffer(static_cast<size_t>(size), 0);
    ASSERT_NE(data.fill(buffer, size), nullptr);
    const unsigned char* base = buffer.data();
    EXPECT_EQ(readAt<std::int32_t>(base, 12), 0);
    // With no pairs both addresses are set but point one past the block. They are not null, so a
    // reader must go by the count of 0 and not follow them.
    EXPECT_EQ(addressAt(base, 24), base + size);
    EXPECT_EQ(addressAt(base, 32), base + size);
}

TEST(JvmlLauncherData, SizingAndFillingWriteTheirTraceRecords) {
    Jvm jvm;
    describe(jvm, descriptions()[2]);
    const LaunchData data(jvm);
    // Capturing starts after the launch data is built, so only the records of sizing and filling
    // are compared.
    test::LogCapture log;
    const std::int32_t size = data.size();
    std::vector<unsigned char> buffer(static_cast<size_t>(size), 0);
    ASSERT_NE(data.fill(buffer, size), nullptr);
    std::wostringstream address;
    address << static_cast<const void*>(buffer.data());
    // 40 + 2 ("j") + 16 (two entries) + 4 ("app"): sized by the table's size
    // function, sized again and filled by its fill function.
    const std::vector<WideString> expected{
        L"Need 62 bytes for JvmlLauncherData buffer",
        L"Need 62 bytes for JvmlLauncherData buffer",
        L"Initialized 62 bytes at " + address.str() + L" address",
    };
    EXPECT_EQ(log.messages(L"TRACE"), expected);
    for (const auto& record : log.records()) {
        // Sizing logs under the same method name as filling because both run through that one
        // method, which is also why the "Need" record appears twice.
        EXPECT_EQ(record.function, L"JliLaunchData::initJvmlLauncherData");
        EXPECT_EQ(record.file, L"JvmlLauncherData.cpp");
    }
}

TEST(JvmlLauncherApiTable, IsTheSameStaticTableOnEveryCall) {
    const JvmlLauncherApiTable* table = jvmLauncherGetAPI();
    ASSERT_NE(table, nullptr);
    // The same address must come back, so a caller may keep the pointer instead of asking again.
    EXPECT_EQ(jvmLauncherGetAPI(), table);
    EXPECT_NE(table->closeHandle, nullptr);
    EXPECT_NE(table->getJvmlLauncherDataSize, nullptr);
    EXPECT_NE(table->initJvmlLauncherData, nullptr);
}

TEST(JvmlLauncherApiTable, CloseHandleOnNullDoesNothing) {
    test::LogCapture log;
    jvmLauncherGetAPI()->closeHandle(nullptr);
    EXPECT_TRUE(log.records().empty());
}

// A description the block cannot carry: names and values of different counts.
JliLaunchData* unbalancedData() {
    // Built by hand because `addEnvironmentPair` takes a name and its value together and so cannot
    // produce this state. The block holds a single count for both lists, so two names with one
    // value have no valid form in it.
    JliLaunchData* data = new JliLaunchData;
    data->jliPath = "j";
    data->envNames = {L"A", L"B"};
    data->envValues = {L"1"};
    return data;
}

TEST(JvmlLauncherApiTable, FailureInsideSizeIsReportedAndGivesMinusOne) {
    const LaunchData data(unbalancedData());
    test::LogCapture log;
    // -1 cannot be mistaken for a size, as even an empty description needs 49 bytes. The exception
    // must not leave the table function; it turns into this result and one error record.
    EXPECT_EQ(data.size(), -1);
    ASSERT_EQ(log.messages(L"ERROR").size(), 1u);
    const auto& record = log.records().back();
    EXPECT_EQ(record.function, L"getJvmlLauncherDataSize");
    EXPECT_EQ(record.file, L"JvmlLauncherData.cpp");
    EXPECT_NE(record.message.find(L"' caught"), WideString::npos) << record.message;
    // `rfind` with position 0 tests for a prefix. The check stops at the opening bracket, so it
    // does not depend on what follows the file name.
    EXPECT_EQ(record.message.rfind(L"Exception with message 'JvmlLauncherData.cpp(", 0), 0u)
        << record.message;
    EXPECT_NE(record.message.find(L"The launch data has 2 environment names and 1 values"),
              WideString::npos)
        << record.message;
}

TEST(JvmlLauncherApiTable, FailureInsideFillIsReportedAndGivesNull) {
    const LaunchData data(unbalancedData());
    // 4096 bytes are far more than this description needs, so the null result comes from the
    // unequal counts and not from a short buffer.
    std::vector<unsigned char> buffer(4096, 0x11);
    test::LogCapture log;
    EXPECT_EQ(data.fill(buffer, 4096), nullptr);
    ASSERT_EQ(log.messages(L"ERROR").size(), 1u);
    EXPECT_EQ(log.records().back().function, L"initJvmlLauncherData");
    EXPECT_EQ(buffer, std::vector<unsigned char>(4096, 0x11));
}

TEST(JvmlLauncherApiTable, NullHandleIsAReportedFailure) {
    test::LogCapture log;
    EXPECT_EQ(jvmLauncherGetAPI()->getJvmlLauncherDataSize(nullptr), -1);
    std::vector<unsigned char> buffer(64, 0);
    EXPECT_EQ(jvmLauncherGetAPI()->initJvmlLauncherData(nullptr, buffer.data(), 64), nullptr);
    const std::vector<WideString> errors = log.messages(L"ERROR");
    // Both calls report their own failure, one record for the sizing and one for the fill.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(L"No launch data"), WideString::npos) << errors[0];
}

// A block of 2^31 bytes or more cannot be described by the signed 32-bit count;
// it is refused, never truncated. One argument of about 2 GiB makes the limit.
TEST(JvmlLauncherApiTable, BlockOf2GiBIsRefusedAndOneByteLessIsNot) {
    // `raw` is kept next to `data` because the description is changed after the wrapper is made,
    // and `data.size()` has to see those changes.
    JliLaunchData* raw = new JliLaunchData;
    const LaunchData data(raw);
    raw->jliPath = "j";
    // 40 + 2 (path) + 16 (list) + (length + 1) = 2^31 for this length.
    const size_t length = (size_t(1) << 31) - 59;
    // Constructing the string in place avoids a second copy of about 2 GiB.
    raw->args.emplace_back(length, 'a');
    {
        test::LogCapture log;
        EXPECT_EQ(data.size(), -1);
        const std::vector<WideString> errors = log.messages(L"ERROR");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(L"The JVM launch data would need 2147483648 bytes or more, over "
                                 L"the limit of 2147483647 bytes"),
                  WideString::npos)
            << errors[0];
        std::vector<unsigned char> small(64, 0);
        // The capacity passed is far above the 64 bytes really there. The refusal must therefore
        // come from the size limit and before any write, or the fill would run past the buffer.
        EXPECT_EQ(jvmLauncherGetAPI()->initJvmlLauncherData(data.get(), small.data(), INT32_MAX),
                  nullptr);
    }
    // One character less brings the total to 2147483647, the largest count the signed 32-bit
    // result can hold. This block is only sized, not filled.
    raw->args.back().pop_back();
    EXPECT_EQ(data.size(), INT32_MAX);
}

} // namespace
