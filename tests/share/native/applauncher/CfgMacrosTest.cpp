// Tests of the macro references and escapes in configuration values.
#include <gtest/gtest.h>

#include <vector>

#include "CfgFile.h"
#include "CfgMacros.h"
#include "EnvGuard.h"
#include "LogCapture.h"
#include "PlatformFacts.h"

namespace {

using SectionName = CfgFile::SectionName;
using PropertyName = CfgFile::PropertyName;

// Environment variables of these tests; no other program uses such names.
const WideString setVariable = L"TARVIK_CFG_TEST_SET";
// Set but empty differs from unset: a reference to this one expands to nothing, while a reference
// to an unset variable stays in the text.
const WideString emptyVariable = L"TARVIK_CFG_TEST_EMPTY";
const WideString unsetVariable = L"TARVIK_CFG_TEST_UNSET";
// This name is also a key of launcherMacros, with another value, to show which source is asked
// first.
const WideString tableVariable = L"TARVIK_CFG_TEST_TABLE";
// Blanks and brackets cannot be part of a plain $NAME reference, so this variable can be reached
// only through the ${...} form.
const WideString oddVariable = L"TARVIK CFG (x86)";

// The WITHREF value itself holds a reference and an escape, which must come out untouched:
// inserted text is not scanned again. The key "a b" is matched by ${a B}, as keys of this table
// ignore letter case.
const Macros launcherMacros = {
    {L"APPDIR", L"C:\\A\\app"},
    {L"BINDIR", L"C:\\A"},
    {L"a b", L"blank"},
    {L"WITHREF", L"$TEMP\\$TARVIK_CFG_TEST_SET\\\\x"},
    {L"TARVIK_CFG_TEST_TABLE", L"from-table"},
};

// The environment the expansion cases expect, restored after each test.
class MacroExpansion : public testing::Test {
protected:
    // googletest builds a new fixture object for each test, so each one starts from these settings
    // whatever the process inherited.
    MacroExpansion() {
        env.set(setVariable, L"env-value");
        env.set(emptyVariable, L"");
        env.unset(unsetVariable);
        // With this name unset, $APPDIRX has to stay as it is. That shows the longest possible
        // name is taken, not the known APPDIR followed by an X.
        env.unset(L"APPDIRX");
        env.set(tableVariable, L"from-environment");
        // Where the environment ignores letter case this overwrites the variable set just before;
        // elsewhere it makes a second one. The expected result is the same, because the macro
        // table comes before the environment.
        env.set(L"tarvik_cfg_test_table", L"lower");
        env.set(oddVariable, L"odd-value");
        // Its entry reads "TARVIK_CFG_TEST_EQ=B=C", which starts like one of a
        // variable named "TARVIK_CFG_TEST_EQ=B".
        env.set(L"TARVIK_CFG_TEST_EQ", L"B=C");
    }

    test::EnvGuard env;
};

// Sends one value through a configuration held in memory, so the cases exercise
// CfgFile::expandMacros itself and need no file.
WideString expandOne(const WideString& value, const Macros& macros) {
    CfgFile cfg;
    cfg.setPropertyValue(SectionName::Application, PropertyName::classPath, {value});
    const CfgFile expanded = cfg.expandMacros(macros);
    return CfgFile::asString(
        *expanded.getProperties(SectionName::Application).find(PropertyName::classPath));
}

TEST_F(MacroExpansion, ReferencesAndEscapesExpandInOnePass) {
    // The scan goes from left to right, once. In \\\$APPDIR the first pair gives one backslash,
    // then \$ gives a plain dollar sign, and APPDIR is left as text. A backslash before another
    // character stays, so \\server\share loses only one of its two leading backslashes. An opening
    // ${ without a closing brace turns the rest into plain text, which is why $BINDIR after it is
    // not expanded.
    const struct {
        const wchar_t* value;
        const wchar_t* expected;
    } cases[] = {
        {LR"($APPDIR\lib\x.jar)", LR"(C:\A\app\lib\x.jar)"},
        {LR"($appdir)", LR"(C:\A\app)"},
        {LR"(${AppDir})", LR"(C:\A\app)"},
        {LR"($APPDIRX)", LR"($APPDIRX)"},
        {LR"(${APPDIR}X)", LR"(C:\A\appX)"},
        {LR"($APPDIR.jar)", LR"(C:\A\app.jar)"},
        {LR"($APPDIR_2)", LR"($APPDIR_2)"},
        {LR"(${APPDIR}${BINDIR}$BINDIR)", LR"(C:\A\appC:\AC:\A)"},
        {LR"(\$APPDIR)", LR"($APPDIR)"},
        {LR"(\\$APPDIR)", LR"(\C:\A\app)"},
        {LR"(\\\$APPDIR)", LR"(\$APPDIR)"},
        {LR"($$APPDIR)", LR"($C:\A\app)"},
        {LR"(\x$APPDIR)", LR"(\xC:\A\app)"},
        {LR"(\\server\share\app.jar)", LR"(\server\share\app.jar)"},
        {LR"(\\\\server\share\app.jar)", LR"(\\server\share\app.jar)"},
        {LR"($)", LR"($)"},
        {LR"(a$)", LR"(a$)"},
        {LR"($-x)", LR"($-x)"},
        {LR"($1)", LR"($1)"},
        {LR"(${APPDIR)", LR"(${APPDIR)"},
        {LR"(${APPDIR $BINDIR)", LR"(${APPDIR $BINDIR)"},
        {LR"(${})", LR"(${})"},
        {LR"(${a B})", LR"(blank)"},
        {LR"(x\)", LR"(x\)"},
        {LR"(\)", LR"(\)"},
        {LR"()", LR"()"},
        {LR"(plain text)", LR"(plain text)"},
        {LR"($TARVIK_CFG_TEST_SET/${TARVIK_CFG_TEST_SET})", LR"(env-value/env-value)"},
        {LR"([$TARVIK_CFG_TEST_EMPTY])", LR"([])"},
        {LR"($TARVIK_CFG_TEST_UNSET/${TARVIK_CFG_TEST_UNSET})",
         LR"($TARVIK_CFG_TEST_UNSET/${TARVIK_CFG_TEST_UNSET})"},
        {LR"($TARVIK_CFG_TEST_TABLE)", LR"(from-table)"},
        {LR"($tarvik_cfg_test_table)", LR"(from-table)"},
        {LR"(${TARVIK CFG (x86)})", LR"(odd-value)"},
        {LR"($WITHREF)", LR"($TEMP\$TARVIK_CFG_TEST_SET\\x)"},
        // A name holding "=" is never a variable's.
        {LR"(${TARVIK_CFG_TEST_EQ=B})", LR"(${TARVIK_CFG_TEST_EQ=B})"},
        {LR"(${TARVIK_CFG_TEST_EQ})", LR"(B=C)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expandOne(c.value, launcherMacros), c.expected)
            << "value: " << tstrings::encodeUtf8(c.value);
    }
}

TEST_F(MacroExpansion, AllValuesOfAllSectionsAreExpandedAndTheReceiverStays) {
    CfgFile cfg;
    cfg.setPropertyValue(SectionName::Application, PropertyName::modulePath,
                         {L"$APPDIR/mods", L"plain", L"$BINDIR/mods"});
    cfg.setPropertyValue(SectionName::JavaOptions, PropertyName::javaOptions,
                         {L"-Dhome=${BINDIR}", L"-Dvar=$TARVIK_CFG_TEST_SET"});
    // The escape is resolved although no macro takes part: \$x becomes $x.
    cfg.setPropertyValue(SectionName::AppCDSJavaOptions, PropertyName::javaOptions, {L"\\$x"});
    // A separate copy is passed, so that the comparison at the end can show that expansion left
    // the table as it was.
    Macros macros = launcherMacros;
    const CfgFile expanded = cfg.expandMacros(macros);

    EXPECT_EQ(expanded.getProperties(SectionName::Application).at(PropertyName::modulePath),
              (StringArray{L"C:\\A\\app/mods", L"plain", L"C:\\A/mods"}));
    EXPECT_EQ(expanded.getProperties(SectionName::JavaOptions).at(PropertyName::javaOptions),
              (StringArray{L"-Dhome=C:\\A", L"-Dvar=env-value"}));
    EXPECT_EQ(expanded.getProperties(SectionName::AppCDSJavaOptions).at(PropertyName::javaOptions),
              (StringArray{L"$x"}));
    // Expansion works on a copy: the original still holds its references afterwards and could be
    // expanded again with another table.
    EXPECT_EQ(cfg.getProperties(SectionName::Application).at(PropertyName::modulePath),
              (StringArray{L"$APPDIR/mods", L"plain", L"$BINDIR/mods"}));
    EXPECT_EQ(macros, launcherMacros);
}

// One input with the tokens expected from it, each as its kind and its exact source text.
struct TokenCase {
    const wchar_t* value;
    std::vector<std::pair<MacroToken::Kind, const wchar_t*>> tokens;
};

TEST(MacroToken, TokensGiveBackTheValueAndNameTheirReferences) {
    using Kind = MacroToken::Kind;
    const TokenCase cases[] = {
        {L"", {}},
        {L"abc", {{Kind::Text, L"abc"}}},
        {LR"(a\\b$X1_${Y z}\$)",
         {{Kind::Text, L"a"},
          {Kind::Escape, LR"(\\)"},
          {Kind::Text, L"b"},
          {Kind::Macro, L"$X1_"},
          {Kind::Macro, L"${Y z}"},
          {Kind::Escape, LR"(\$)"}}},
        {L"$$A.b", {{Kind::Text, L"$"}, {Kind::Macro, L"$A"}, {Kind::Text, L".b"}}},
        {L"x${}y", {{Kind::Text, L"x"}, {Kind::Macro, L"${}"}, {Kind::Text, L"y"}}},
        {L"${a $B", {{Kind::Text, L"${a $B"}}},
        {LR"(\a\)", {{Kind::Text, LR"(\a\)"}}},
        {L"$1$", {{Kind::Text, L"$1$"}}},
    };
    for (const TokenCase& c : cases) {
        const std::vector<MacroToken> tokens = MacroToken::tokenize(c.value);
        // The loop indexes both lists by the same i, so a different length has to stop the test
        // first.
        ASSERT_EQ(tokens.size(), c.tokens.size()) << tstrings::encodeUtf8(c.value);
        WideString joined;
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].kind(), c.tokens[i].first) << tstrings::encodeUtf8(c.value);
            EXPECT_EQ(tokens[i].text(), c.tokens[i].second) << tstrings::encodeUtf8(c.value);
            joined += tokens[i].text();
        }
        // Tokens keep their source form, an escape with its backslash included, so joining them
        // restores the input exactly.
        EXPECT_EQ(joined, c.value);
    }
    // The name comes without the dollar sign and braces. It is empty for ${} and also for a token
    // that is no reference, so the kind has to be checked to tell these apart.
    EXPECT_EQ(MacroToken::tokenize(L"$X1_")[0].macroName(), L"X1_");
    EXPECT_EQ(MacroToken::tokenize(L"${Y z}")[0].macroName(), L"Y z");
    EXPECT_EQ(MacroToken::tokenize(L"${}")[0].macroName(), L"");
    EXPECT_EQ(MacroToken::tokenize(L"text")[0].macroName(), L"");
}

TEST(MacroExpansionTrace, OnlyAChangedValueWritesOneRecord) {
    CfgFile cfg;
    // The first value holds a reference that cannot be resolved and therefore does not change. The
    // second holds two references but is one value, so a single record is due for it.
    cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments,
                         {L"unchanged $TARVIK_CFG_TEST_UNSET", L"$APPDIR\\lib $APPDIR", L"plain"});
    test::EnvGuard env;
    env.unset(unsetVariable);
    std::vector<test::RecordingAppender::Record> records;
    {
        // The capture lives only in this block, so the wanted records are copied out before it
        // ends.
        test::LogCapture capture;
        cfg.expandMacros(launcherMacros);
        for (const auto& record : capture.records()) {
            // Only records starting with "Map [" count, so other messages logged meanwhile do not
            // affect the number.
            if (record.message.rfind(L"Map [", 0) == 0) {
                records.push_back(record);
            }
        }
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, L"Map [$APPDIR\\lib $APPDIR] into [C:\\A\\app\\lib C:\\A\\app]");
    EXPECT_EQ(records[0].level, L"TRACE");
    EXPECT_EQ(records[0].file, L"CfgFile.cpp");
    // The record names expand_macros, not the public method called above, so renaming that
    // function changes the log and this check.
    EXPECT_EQ(records[0].function, L"expand_macros");
}

// Windows matches environment names in any letter case, Linux only in their own.
TEST(CfgFile, EnvironmentNamesMatchAsThePlatformSays) {
    test::EnvGuard env;
    // Cleared first: on Windows the other spellings name the same variables.
    env.unset(L"tarvik_cfg_case");
    env.unset(L"TARVIK_CFG_MIXED");
    // The values are set after the clearing. The other way round, removing a second spelling on
    // Windows would delete the variable just set.
    env.set(L"TARVIK_CFG_CASE", L"upper");
    env.set(L"Tarvik_Cfg_Mixed", L"mixed");
    CfgFile cfg;
    cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments,
                         {L"$TARVIK_CFG_CASE", L"$tarvik_cfg_case", L"${Tarvik_Cfg_Case}",
                          L"$TARVIK_CFG_MIXED", L"$Tarvik_Cfg_Mixed"});
    // Where case matters, a reference in another spelling finds nothing and stays as written, with
    // its braces if it had them.
    const StringArray expected =
        test::platform::environmentNamesIgnoreLetterCase
            ? StringArray{L"upper", L"upper", L"upper", L"mixed", L"mixed"}
            : StringArray{L"upper", L"$tarvik_cfg_case", L"${Tarvik_Cfg_Case}",
                          L"$TARVIK_CFG_MIXED", L"mixed"};
    // The macro table is empty, so a replacement can come only from the environment.
    EXPECT_EQ(cfg.expandMacros(Macros())
                  .getProperties(SectionName::ArgOptions)
                  .at(PropertyName::arguments),
              expected);
}

} // namespace
