// SourcePosition.cpp - the qualified function names of compiler signature texts.
#include "SourcePosition.h"

#include <cctype>
#include <vector>

namespace {

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void eraseAll(std::string& text, const std::string& piece) {
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
        text.erase(at, piece.size());
    }
}

// Index just past the bracket that closes the group opened at `open`.
size_t pastClosingBracket(const std::string& text, size_t open) {
    const char opener = text[open];
    const char closer = opener == '(' ? ')' : opener == '<' ? '>' : ']';
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == opener) {
            ++depth;
        } else if (text[i] == closer && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// Index of the bracket that opens the group closed at `close`, or npos.
size_t openingBracket(const std::string& text, size_t close) {
    const char closer = text[close];
    const char opener = closer == ')' ? '(' : closer == '>' ? '<' : '[';
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (text[i] == closer) {
            ++depth;
        } else if (text[i] == opener && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// The entries of a list such as "T = int, U = std::pair<A, B>", split at the
// commas that are not inside brackets.
std::vector<std::string> splitTopLevel(const std::string& text) {
    const std::string separator = ", ";
    std::vector<std::string> parts;
    size_t begin = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<' || text[i] == '(' || text[i] == '[') {
            i = pastClosingBracket(text, i);
        } else if (text.compare(i, separator.size(), separator) == 0) {
            parts.push_back(text.substr(begin, i - begin));
            begin = i += separator.size();
        } else {
            ++i;
        }
    }
    parts.push_back(text.substr(begin));
    return parts;
}

// Takes the template argument list off the end of the text: " [with T = int; U =
// char]" (GCC) or " [T = int, U = char]" (Clang). Returns Clang's "T = int"
// entries; GCC's text names the parameters already.
std::vector<std::string> takeTemplateArguments(std::string& text) {
    const size_t open = text.empty() || text.back() != ']' ? std::string::npos
                                                           : openingBracket(text, text.size() - 1);
    if (open == std::string::npos || open == 0 || text[open - 1] != ' ') {
        return {};
    }
    const std::string list = text.substr(open + 1, text.size() - open - 2);
    text.erase(open - 1);
    return list.rfind("with ", 0) == 0 ? std::vector<std::string>() : splitTopLevel(list);
}

// Clang names a member of a class template by the arguments ("Foo<int>::bar",
// "operator void *") where GCC names the parameters ("Foo<T>::bar", "operator
// T"); each argument that stands alone in an argument list, or as the type of a
// conversion operator, is replaced by its parameter.
void nameParameters(std::string& name, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        const size_t equals = argument.find(" = ");
        if (equals == std::string::npos) {
            continue;
        }
        const std::string parameter = argument.substr(0, equals);
        std::string value = argument.substr(equals + 3);
        if (value.size() > 1 && value.front() == '<') { // a pack: "<int, char>"
            value = value.substr(1, value.size() - 2);
        }
        if (value.empty()) {
            continue;
        }
        for (size_t at = name.find(value); at != std::string::npos; at = name.find(value, at)) {
            const size_t end = at + value.size();
            const std::string before = name.substr(0, at);
            const bool listed = (endsWith(before, "<") || endsWith(before, ", ")) &&
                                end < name.size() && (name[end] == '>' || name[end] == ',');
            const bool converted = endsWith(before, "operator ") && end == name.size();
            if (listed || converted) {
                name.replace(at, value.size(), parameter);
                at += parameter.size();
            } else {
                ++at;
            }
        }
    }
}

// Index of the '(' that opens the parameter list of an operator whose name
// starts at `at`, just past the word "operator".
size_t operatorParameters(const std::string& text, size_t at) {
    if (text.compare(at, 2, "()") == 0) {
        return at + 2;
    }
    const size_t symbolsEnd = text.find_first_not_of("+-*/%^&|~!=<>,[]", at);
    if (symbolsEnd != at) {
        return symbolsEnd;
    }
    for (const std::string allocation : {" new", " delete"}) {
        if (text.compare(at, allocation.size(), allocation) == 0) {
            const size_t end = at + allocation.size();
            return text.compare(end, 2, "[]") == 0 ? end + 2 : end;
        }
    }
    // A conversion operator: its type may hold parentheses of its own, and its
    // parameter list is always the last "()".
    const size_t last = text.rfind("()");
    return last != std::string::npos && last > at ? last : std::string::npos;
}

// The qualified name in "type qualified::name(parameters) qualifiers": the text
// before the last parameter list, from the last blank, '*', '&' or '(' outside
// template arguments. Parameter lists are skipped whole, so "f()::Local::g"
// (a local class) stays one name.
std::string nameBeforeParameters(const std::string& text) {
    std::string name = text;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // The first letter is tested alone: this runs for every character.
        const bool operatorWord = c == 'o' && text.compare(i, 8, "operator") == 0 &&
                                  (i == 0 || !isNameChar(text[i - 1])) && !isNameChar(text[i + 8]);
        size_t parameters = std::string::npos;
        if (operatorWord) {
            parameters = operatorParameters(text, i + 8);
        } else if (c == '(' && i > 0 && (isNameChar(text[i - 1]) || text[i - 1] == '>')) {
            parameters = i;
        }
        if (parameters < text.size() && text[parameters] == '(') {
            name = text.substr(start, parameters - start);
            i = pastClosingBracket(text, parameters);
        } else if (operatorWord) {
            return text.substr(start);
        } else if (c == '<') {
            i = pastClosingBracket(text, i);
        } else {
            if (c == ' ' || c == '*' || c == '&' || c == '(') {
                start = i + 1;
            }
            ++i;
        }
    }
    return name;
}

// "tfl<int>" (GCC, for a lambda in a function template) becomes "tfl", as both
// compilers name such a function everywhere else.
void dropFunctionTemplateArguments(std::string& name) {
    const size_t open = name.empty() || name.back() != '>' ? std::string::npos
                                                           : openingBracket(name, name.size() - 1);
    if (open == std::string::npos || open == 0 || !isNameChar(name[open - 1])) {
        return;
    }
    const size_t component = name.rfind("::", open);
    if (name.compare(component == std::string::npos ? 0 : component + 2, 8, "operator") != 0) {
        name.erase(open);
    }
}

} // namespace

std::string normalTypeSpelling(std::string type) {
    for (size_t i = 1; i + 1 < type.size(); ++i) {
        if (type[i] == ' ' && (type[i + 1] == '*' || type[i + 1] == '&') &&
            (isNameChar(type[i - 1]) || type[i - 1] == '>')) {
            type.erase(i, 1);
            const size_t end = type.find_first_not_of("*&", i);
            if (end != std::string::npos && (type[end] == '(' || isNameChar(type[end]))) {
                type.insert(end, " ");
            }
        }
    }
    return type;
}

std::string qualifiedFunctionName(const char* signature) {
    std::string text = signature ? signature : "";
    eraseAll(text, "{anonymous}::");
    eraseAll(text, "(anonymous namespace)::");
    if (text.find('(') == std::string::npos) {
        return text;
    }
    const std::vector<std::string> arguments = takeTemplateArguments(text);
    // Inside a lambda the enclosing function names the place. Its text already
    // shows the template arguments, so the list at the end is not needed.
    for (const std::string lambda : {"::<lambda", "::(anonymous class)::"}) {
        const size_t at = text.find(lambda);
        if (at != std::string::npos) {
            text.erase(at);
            std::string name = nameBeforeParameters(text);
            dropFunctionTemplateArguments(name);
            return normalTypeSpelling(name);
        }
    }
    std::string name = nameBeforeParameters(text);
    nameParameters(name, arguments);
    return normalTypeSpelling(name);
}

std::string SourcePosition::functionName() const {
    return qualifiedFunctionName(function);
}
