// MacroExpansionFuzzer.cpp - macro expansion of arbitrary values with an
// arbitrary macro table. The input is lines: "NAME=VALUE" table entries up to
// the first empty line, configuration values after it.
#include <cstdint>

#include "CfgFile.h"
#include "CfgMacros.h"
#include "FuzzSupport.h"
#include "SysInfo.h"

namespace {

using Kind = MacroToken::Kind;

// Both halves of one fuzz input; the order of the values matters, since expanded values are later
// compared with them by index.
struct Input {
    Macros macros;
    StringArray values;
};

// Splits on the newline byte and decodes each line by itself, so malformed UTF-8 in one line
// leaves the others alone. "A=1", an empty line and "${A}" give the table A -> 1 and the single
// value "${A}".
Input parse(const std::string& bytes) {
    Input input;
    bool inTable = true;
    size_t start = 0;
    // With <= the text after the last newline counts as a line even when empty: "A=1\n" ends the
    // table without any value, while "A=1\n\n" gives one empty value.
    while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        const WideString line = fuzz::textOf(bytes.substr(start, end - start));
        start = end + 1;
        if (inTable && line.empty()) {
            inTable = false;
        } else if (inTable) {
            const size_t equals = line.find(L'=');
            // Only the first "=" splits: "A=B=C" maps A to "B=C". A line without one becomes a
            // name with an empty value, since substr(0, npos) takes it whole, and a repeated name
            // keeps its last value.
            input.macros[line.substr(0, equals)] =
                equals == WideString::npos ? WideString() : line.substr(equals + 1);
        } else {
            input.values.push_back(line);
        }
    }
    return input;
}

// Plain ASCII ranges keep the answer independent of the locale.
bool isNameStart(wchar_t unit) {
    return (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z') || unit == L'_';
}

bool isNameUnit(wchar_t unit) {
    return isNameStart(unit) || (unit >= L'0' && unit <= L'9');
}

// The shape each kind of token must have.
bool isWellFormed(const MacroToken& token) {
    const WideString& text = token.text();
    switch (token.kind()) {
    case Kind::Text:
        return !text.empty();
    case Kind::Escape:
        return text.size() == 2 && text[0] == L'\\' && (text[1] == L'\\' || text[1] == L'$');
    case Kind::Macro:
        if (text.size() >= 3 && text[0] == L'$' && text[1] == L'{') {
            // The first "}" must also be the last character, so a name cannot contain one; "${}"
            // passes with an empty name.
            return text.back() == L'}' && text.find(L'}') == text.size() - 1 &&
                   token.macroName() == text.substr(2, text.size() - 3);
        }
        if (text.size() < 2 || text[0] != L'$' || !isNameStart(text[1])) {
            return false;
        }
        for (size_t i = 2; i < text.size(); ++i) {
            if (!isNameUnit(text[i])) {
                return false;
            }
        }
        return token.macroName() == text.substr(1);
    }
    return false;
}

// Every accepted shape is non-empty, so an empty value must give no tokens at all.
void checkTokens(const WideString& value, const std::vector<MacroToken>& tokens) {
    WideString joined;
    for (size_t i = 0; i < tokens.size(); ++i) {
        fuzz::check(isWellFormed(tokens[i]), "every token has the shape of its kind");
        fuzz::check(i == 0 || tokens[i].kind() != Kind::Text || tokens[i - 1].kind() != Kind::Text,
                    "adjacent literal characters form one text token");
        joined += tokens[i].text();
    }
    fuzz::check(joined == value, "the tokens' texts concatenate back to the value");
}

// What a reference resolves to: the table in any letter case, else a variable of
// exactly that name; nothing when neither has it.
const WideString* resolve(const Macros& macros, const WideString& name, WideString& variable) {
    const auto macro = macros.find(name);
    if (macro != macros.end()) {
        // An entry with an empty value still counts as found, so it hides a variable of the same
        // name.
        return &macro->second;
    }
    // Environment names end at the first NUL, so a name containing one can match no variable.
    if (name.find(L'\0') == WideString::npos && SysInfo::hasEnvVariable(name)) {
        variable = SysInfo::envVariable(name);
        // The pointer refers to the caller's string, which must outlive its use.
        return &variable;
    }
    return nullptr;
}

// The expansion as the token rules describe it, one token at a time.
WideString expectedExpansion(const Macros& macros, const std::vector<MacroToken>& tokens) {
    WideString expanded;
    for (const MacroToken& token : tokens) {
        WideString variable;
        const WideString* found =
            token.kind() == Kind::Macro ? resolve(macros, token.macroName(), variable) : nullptr;
        if (token.kind() == Kind::Escape) {
            expanded += token.text()[1];
        } else {
            // Inserted values are not scanned again: with A=${B}, "${A}" becomes the literal
            // "${B}". An unresolved reference keeps its own spelling.
            expanded += found ? *found : token.text();
        }
    }
    return expanded;
}

bool hasNothingToExpand(const WideString& value) {
    return value.find_first_of(L"$\\") == WideString::npos;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogger();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const Input input = parse(fuzz::bytesOf(data, size));
    if (input.values.empty()) {
        return 0;
    }
    CfgFile cfg;
    cfg.setPropertyValue(CfgFile::SectionName::ArgOptions, CfgFile::PropertyName::arguments,
                         input.values);
    const CfgFile expanded = cfg.expandMacros(input.macros);

    const StringArray& before =
        cfg.getProperties(CfgFile::SectionName::ArgOptions).at(CfgFile::PropertyName::arguments);
    fuzz::check(before == input.values, "expanding leaves the receiver unchanged");
    const StringArray& after = expanded.getProperties(CfgFile::SectionName::ArgOptions)
                                   .at(CfgFile::PropertyName::arguments);
    // Must come before the loop, which indexes both lists by the size of the first.
    fuzz::check(after.size() == before.size(), "expanding keeps the number of values");
    for (size_t i = 0; i < before.size(); ++i) {
        const std::vector<MacroToken> tokens = MacroToken::tokenize(before[i]);
        checkTokens(before[i], tokens);
        // This property needs no tokens, so it holds the expansion to account even where tokenize
        // itself errs.
        if (hasNothingToExpand(before[i])) {
            fuzz::check(after[i] == before[i], "a value without \"$\" or \"\\\" is unchanged");
        }
        fuzz::check(after[i] == expectedExpansion(input.macros, tokens),
                    "each reference becomes its value, each escape its second character");
    }
    return 0;
}
