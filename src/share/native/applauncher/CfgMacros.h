// CfgMacros.h - the macro references and escapes of configuration values: their
// tokens, and the expansion of a value with a macro table.
#pragma once

#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "tstrings.h"

// Macro name to value. Names ignore letter case, so APPDIR answers $appdir.
using Macros = std::map<WideString, WideString, tstrings::LessIgnoringCase>;

// One piece of a configuration value, with its text exactly as written there.
// The texts of a value's tokens, joined in order, give back the value.
class MacroToken {
public:
    enum class Kind {
        Text,  // literal characters
        Macro, // "$NAME" or "${NAME}", "$" and braces included
        Escape // "\\" or "\$"
    };

    MacroToken(Kind kind, WideString text) : tokenKind(kind), tokenText(std::move(text)) {}

    Kind kind() const { return tokenKind; }
    const WideString& text() const { return tokenText; }

    // The referenced name of a Macro token: the text after "$", or between the
    // braces of the braced form (possibly empty). Empty for other kinds.
    WideString macroName() const;

    // Splits a value into tokens; no token has empty text, and adjacent literal
    // characters form one Text token.
    static std::vector<MacroToken> tokenize(const WideString& value);

private:
    Kind tokenKind;
    WideString tokenText;
};

// Expands values with one macro table. A reference resolves to the table's value
// of its name in any letter case, else to the environment variable of exactly the
// name written, which is asked about once, when a reference to it is first met;
// a reference that neither has stays as written. Escapes become their second
// character, and substituted text is never scanned again. The names asked about
// are views into the values expanded, which must outlive the expander.
class MacroExpander {
public:
    explicit MacroExpander(const Macros& macros) : macros(macros) {}

    // Whether the value holds a unit that can start a reference or an escape:
    // a value without one expands to itself.
    static bool mayChange(const WideString& value);

    WideString expand(const WideString& value);

private:
    using Lookup = std::pair<bool, WideString>;

    const WideString* find(std::wstring_view name);
    static Lookup lookUpEnvironment(std::wstring_view name);

    const Macros& macros;
    std::map<std::wstring_view, Lookup> environment;
};
