// CfgMacros.cpp - the tokens of configuration values and their expansion with a
// macro table and the environment.
#include "CfgMacros.h"

#include <algorithm>

#include "SysInfo.h"

namespace {

bool isNameStart(wchar_t unit) {
    return (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z') || unit == L'_';
}

bool isNameUnit(wchar_t unit) {
    return isNameStart(unit) || (unit >= L'0' && unit <= L'9');
}

// Calls visit(kind, text) for each token of the value in order, with the text
// of the token as written; the texts joined give back the value. Each "$" or
// backslash starts at most one special token; literal runs between them are one
// Text token each.
template <class Visit> void forEachToken(std::wstring_view value, Visit visit) {
    const size_t size = value.size();
    size_t runStart = 0;
    size_t at = 0;
    // Ends the pending literal run where the special token [at, next) starts,
    // visits that token and starts a new run after it.
    auto emit = [&](MacroToken::Kind kind, size_t next) {
        if (at > runStart) {
            visit(MacroToken::Kind::Text, value.substr(runStart, at - runStart));
        }
        visit(kind, value.substr(at, next - at));
        at = runStart = next;
    };
    while (at + 1 < size) {
        const wchar_t next = value[at + 1];
        if (value[at] == L'\\' && (next == L'\\' || next == L'$')) {
            emit(MacroToken::Kind::Escape, at + 2);
        } else if (value[at] == L'$' && next == L'{') {
            const size_t close = value.find(L'}', at + 2);
            if (close == std::wstring_view::npos) {
                break;
            }
            emit(MacroToken::Kind::Macro, close + 1);
        } else if (value[at] == L'$' && isNameStart(next)) {
            size_t end = at + 2;
            while (end < size && isNameUnit(value[end])) {
                ++end;
            }
            emit(MacroToken::Kind::Macro, end);
        } else {
            ++at;
        }
    }
    if (size > runStart) {
        visit(MacroToken::Kind::Text, value.substr(runStart));
    }
}

// The referenced name of a macro reference's text ("$NAME" or "${NAME}").
std::wstring_view macroNameOf(std::wstring_view reference) {
    if (reference.size() >= 3 && reference[1] == L'{') {
        return reference.substr(2, reference.size() - 3);
    }
    return reference.substr(1);
}

} // namespace

WideString MacroToken::macroName() const {
    if (tokenKind != Kind::Macro) {
        return WideString();
    }
    return WideString(macroNameOf(tokenText));
}

std::vector<MacroToken> MacroToken::tokenize(const WideString& value) {
    std::vector<MacroToken> tokens;
    forEachToken(value, [&tokens](Kind kind, std::wstring_view text) {
        tokens.emplace_back(kind, WideString(text));
    });
    return tokens;
}

bool MacroExpander::mayChange(const WideString& value) {
    return std::any_of(value.begin(), value.end(),
                       [](wchar_t unit) { return unit == L'$' || unit == L'\\'; });
}

WideString MacroExpander::expand(const WideString& value) {
    WideString expanded;
    expanded.reserve(value.size());
    forEachToken(value, [&](MacroToken::Kind kind, std::wstring_view text) {
        switch (kind) {
        case MacroToken::Kind::Text:
            expanded += text;
            break;
        case MacroToken::Kind::Escape:
            expanded += text[1];
            break;
        case MacroToken::Kind::Macro: {
            const WideString* found = find(macroNameOf(text));
            if (found) {
                expanded += *found;
            } else {
                expanded += text;
            }
            break;
        }
        }
    });
    return expanded;
}

// Environment values answer only to the name exactly as written: on a platform
// whose environment names are case-sensitive, $home must not take the value of
// HOME. Where the environment ignores case this gives the same values.
const WideString* MacroExpander::find(std::wstring_view name) {
    const auto macro = macros.find(name);
    if (macro != macros.end()) {
        return &macro->second;
    }
    const auto [variable, added] = environment.try_emplace(name);
    if (added) {
        variable->second = lookUpEnvironment(name);
    }
    return variable->second.first ? &variable->second.second : nullptr;
}

MacroExpander::Lookup MacroExpander::lookUpEnvironment(std::wstring_view name) {
    // No environment can hold a name with a NUL in it; the platform calls
    // would see only the part before the NUL.
    const WideString text(name);
    if (text.find(L'\0') != WideString::npos || !SysInfo::hasEnvVariable(text)) {
        return Lookup(false, WideString());
    }
    return Lookup(true, SysInfo::envVariable(text));
}
