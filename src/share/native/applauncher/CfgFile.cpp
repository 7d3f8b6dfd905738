// CfgFile.cpp - reading the launcher configuration file, its lookups, and the
// expansion of its values with the macro grammar of CfgMacros.
#include "CfgFile.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "Log.h"
#include "StartFailure.h"

using SectionName = CfgFile::SectionName;
using PropertyName = CfgFile::PropertyName;
using Properties = CfgFile::Properties;

constexpr SectionName SectionName::None(L"");
constexpr SectionName SectionName::Application(L"Application");
constexpr SectionName SectionName::JavaOptions(L"JavaOptions");
constexpr SectionName SectionName::AppCDSJavaOptions(L"AppCDSJavaOptions");
constexpr SectionName
    SectionName::AppCDSGenerateCacheJavaOptions(L"AppCDSGenerateCacheJavaOptions");
constexpr SectionName SectionName::ArgOptions(L"ArgOptions");

constexpr PropertyName PropertyName::appVersion(L"app.version");
constexpr PropertyName PropertyName::mainJar(L"app.mainjar");
constexpr PropertyName PropertyName::mainModule(L"app.mainmodule");
constexpr PropertyName PropertyName::mainClass(L"app.mainclass");
constexpr PropertyName PropertyName::classPath(L"app.classpath");
constexpr PropertyName PropertyName::modulePath(L"app.modulepath");
constexpr PropertyName PropertyName::runtime(L"app.runtime");
constexpr PropertyName PropertyName::splash(L"app.splash");
constexpr PropertyName PropertyName::memory(L"app.memory");
constexpr PropertyName PropertyName::arguments(L"arguments");
constexpr PropertyName PropertyName::javaOptions(L"java-options");
constexpr PropertyName PropertyName::winNoRestart(L"win.norestart");

namespace {

using SectionMap = std::map<SectionName, Properties>;
using NulValues = std::vector<CfgFile::NulValue>;

const SectionName* const recognisedSections[] = {
    &SectionName::Application,       &SectionName::JavaOptions,
    &SectionName::AppCDSJavaOptions, &SectionName::AppCDSGenerateCacheJavaOptions,
    &SectionName::ArgOptions,
};

const PropertyName* const recognisedProperties[] = {
    &PropertyName::appVersion, &PropertyName::mainJar,     &PropertyName::mainModule,
    &PropertyName::mainClass,  &PropertyName::classPath,   &PropertyName::modulePath,
    &PropertyName::runtime,    &PropertyName::splash,      &PropertyName::memory,
    &PropertyName::arguments,  &PropertyName::javaOptions, &PropertyName::winNoRestart,
};

const SectionName& findSection(std::wstring_view text) {
    for (const SectionName* section : recognisedSections) {
        if (section->name() == text) {
            return *section;
        }
    }
    return SectionName::None;
}

const PropertyName* findProperty(std::wstring_view text) {
    for (const PropertyName* property : recognisedProperties) {
        if (property->name() == text) {
            return property;
        }
    }
    return nullptr;
}

// The first "=" that is not escaped by a backslash right before it.
size_t findSeparator(const WideString& line) {
    size_t at = line.find(L'=');
    while (at != WideString::npos && at > 0 && line[at - 1] == L'\\') {
        at = line.find(L'=', at + 1);
    }
    return at;
}

// Collects the properties of one section block at a time. A block replaces the
// earlier block of its section only when it holds a recognised property, and
// its values that hold a NUL replace those of the earlier block.
class SectionCollector {
public:
    SectionCollector(SectionMap& sections, NulValues& nulValues)
        : sections(sections), nulValues(nulValues) {}

    void startSection(std::wstring_view name) {
        storePending();
        current = &findSection(name);
    }

    // The property that the line gave a value, or null when it was dropped.
    const PropertyName* addProperty(const WideString& line) {
        if (*current == SectionName::None) {
            return nullptr;
        }
        const size_t separator = findSeparator(line);
        const PropertyName* property = findProperty(std::wstring_view(line).substr(0, separator));
        if (!property) {
            return nullptr;
        }
        pending[*property].push_back(separator == WideString::npos ? WideString()
                                                                   : line.substr(separator + 1));
        return property;
    }

    // The value that the line just gave `property` holds a NUL.
    void noteNul(const PropertyName& property, size_t lineNumber) {
        pendingNul.push_back(
            CfgFile::NulValue{*current, property, pending[property].size() - 1, lineNumber});
    }

    void finish() { storePending(); }

private:
    void storePending() {
        if (*current != SectionName::None && !pending.empty()) {
            sections[*current] = std::move(pending);
            const SectionName& section = *current;
            nulValues.erase(std::remove_if(nulValues.begin(), nulValues.end(),
                                           [&section](const CfgFile::NulValue& value) {
                                               return value.section == section;
                                           }),
                            nulValues.end());
            nulValues.insert(nulValues.end(), pendingNul.begin(), pendingNul.end());
        }
        pending.clear();
        pendingNul.clear();
        current = &SectionName::None;
    }

    SectionMap& sections;
    NulValues& nulValues;
    const SectionName* current = &SectionName::None;
    Properties pending;
    NulValues pendingNul;
};

void dropCarriageReturn(std::string_view& line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
}

// The UTF-8 decoding of one line, read where it stands in the file's bytes. Most
// lines are ASCII, whose units are their bytes; only the others go through the
// platform's conversion.
WideString decodeLine(std::string_view bytes) {
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return tstrings::decodeUtf8(std::string(bytes));
        }
    }
    return WideString(bytes.begin(), bytes.end());
}

// The white space a C++ stream skips in the C locale.
bool isStreamSpace(wchar_t unit) {
    return unit == L' ' || (unit >= L'\t' && unit <= L'\r');
}

// What reading an int from the text with a C++ stream gives, told as whether
// it is other than zero: leading white space is skipped, a sign may come, and the
// digits after it count up to the first unit that is not a digit. Without a
// digit the result is zero; a number beyond the int's range reads as its limit,
// which is not zero either.
bool hasLeadingNonZeroInteger(std::wstring_view text) {
    size_t at = 0;
    while (at < text.size() && isStreamSpace(text[at])) {
        ++at;
    }
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        ++at;
    }
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        if (text[at] != L'0') {
            return true;
        }
    }
    return false;
}

// "Map [<from>] into [<to>]", made in one allocation: there is one such record
// for every changed value.
WideString mappingMessage(const WideString& from, const WideString& to) {
    static const wchar_t prefix[] = L"Map [";
    static const wchar_t middle[] = L"] into [";
    WideString message;
    message.reserve(from.size() + to.size() + std::size(prefix) + std::size(middle));
    message.append(prefix).append(from).append(middle).append(to).push_back(L']');
    return message;
}

// The value with its references substituted and its escapes resolved. A value
// that changed is traced here, not by the expander: the record belongs to the
// configuration's expansion, and its position names this file and function.
WideString expand_macros(const WideString& value, MacroExpander& expander) {
    WideString expanded = expander.expand(value);
    if (expanded != value) {
        LOG_TRACE_TEXT(mappingMessage(value, expanded));
    }
    return expanded;
}

} // namespace

CfgFile CfgFile::load(const WideString& path) {
    // Read whole rather than through a file stream: a stream sets up a locale,
    // which costs more than the reading of a usual configuration.
    std::string bytes;
    unsigned long long size = 0;
    const FileUtils::ReadOutcome outcome = FileUtils::readInputFile(path, bytes, size);
    if (outcome == FileUtils::ReadOutcome::TooLarge) {
        JP_THROW_MESSAGE(L"\"" << path << L"\" file is too large: " << size
                               << L" bytes, more than the " << FileUtils::maxInputFileBytes
                               << L" bytes (16 MiB) that the launcher reads");
    }
    if (outcome == FileUtils::ReadOutcome::NotOpened) {
        const std::string error = runtimeErrorText();
        JP_THROW_MESSAGE(L"Error opening \"" << path << L"\" file: "
                                             << tstrings::decodeUtf8(error));
    }
    // The lines read before a failed read are parsed first, as a stream's getline
    // hands them over; a line that the failure cut short is not one of them.
    std::string error;
    if (outcome == FileUtils::ReadOutcome::NotReadToEnd) {
        error = runtimeErrorText();
        const size_t lastLineFeed = bytes.rfind('\n');
        bytes.resize(lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1);
    }
    CfgFile result;
    result.path = path;
    SectionCollector collector(result.sections, result.nulValues);
    size_t lineNumber = 0;
    // The lines as a stream's getline hands them over: each up to its LF, and the
    // bytes after the last LF, if any, as the last line.
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        const bool endedByLineFeed = end != std::string::npos;
        if (!endedByLineFeed) {
            end = bytes.size();
        }
        std::string_view bytesOfLine = std::string_view(bytes).substr(start, end - start);
        start = endedByLineFeed ? end + 1 : end;
        ++lineNumber;
        // A line that ended at the end of the file had no LF, so its CR is its own.
        if (endedByLineFeed && !FileUtils::textModeTranslatesLineEnds()) {
            dropCarriageReturn(bytesOfLine);
        }
        const WideString line = decodeLine(bytesOfLine);
        if (line.empty() || line[0] == L';') {
            continue;
        }
        if (line[0] != L'[') {
            const PropertyName* property = collector.addProperty(line);
            if (property && line.find(L'\0') != WideString::npos) {
                collector.noteNul(*property, lineNumber);
            }
            continue;
        }
        const size_t close = line.rfind(L']');
        if (close == WideString::npos) {
            JP_THROW_MESSAGE(L"Error parsing [" << path << L"] file at " << lineNumber
                                                << L": Missing ']' character");
        }
        collector.startSection(std::wstring_view(line).substr(1, close - 1));
    }
    if (outcome == FileUtils::ReadOutcome::NotReadToEnd) {
        JP_THROW_MESSAGE(L"Failed to read \"" << path << L"\" file up to the end: "
                                              << tstrings::decodeUtf8(error));
    }
    collector.finish();
    return result;
}

const Properties& CfgFile::getProperties(const SectionName& section) const {
    const auto found = sections.find(section);
    return found == sections.end() ? emptyProperties : found->second;
}

const CfgFile::Property* CfgFile::readProperty(const SectionName& section,
                                               const PropertyName& property,
                                               Reading reading) const {
    const Properties& properties = getProperties(section);
    const auto found = properties.find(property);
    if (found == properties.end()) {
        return nullptr;
    }
    const size_t lastIndex = found->second.size() - 1;
    for (const NulValue& value : nulValues) {
        if (value.section == section && value.property == property &&
            (reading == Reading::EveryValue || value.index == lastIndex)) {
            JP_THROW_START_FAILURE(StartFailure::Kind::ConfigurationUnusable, path,
                                   L"Error parsing [" << path << L"] file at " << value.lineNumber
                                                      << L": The value of " << property.name()
                                                      << L" holds a NUL character");
        }
    }
    return &*found;
}

CfgFile& CfgFile::setPropertyValue(const SectionName& section, const PropertyName& property,
                                   const StringArray& values) {
    nulValues.erase(std::remove_if(nulValues.begin(), nulValues.end(),
                                   [&](const NulValue& value) {
                                       return value.section == section &&
                                              value.property == property;
                                   }),
                    nulValues.end());
    // An empty list would be a stored key without a value, which no reader
    // expects: it removes the key instead, and a section left empty goes too.
    if (values.empty()) {
        const auto found = sections.find(section);
        if (found != sections.end()) {
            found->second.erase(property);
            if (found->second.empty()) {
                sections.erase(found);
            }
        }
        return *this;
    }
    sections[section][property] = values;
    return *this;
}

template <class Source> CfgFile CfgFile::expandSections(Source& source, const Macros& macros) {
    // One pass over the values, each scanned where it stands: nothing of a value
    // is kept beyond its expansion but the names it referenced, as views into it.
    // Those values stay in the source; only the others may be moved out of it.
    MacroExpander expander(macros);
    CfgFile copy;
    for (auto& section : source) {
        Properties& properties =
            copy.sections.emplace_hint(copy.sections.end(), section.first, Properties())->second;
        for (auto& property : section.second) {
            StringArray& expanded =
                properties.emplace_hint(properties.end(), property.first, StringArray())->second;
            expanded.reserve(property.second.size());
            for (auto& value : property.second) {
                // A value without "$" or a backslash expands to itself.
                expanded.push_back(MacroExpander::mayChange(value) ? expand_macros(value, expander)
                                                                   : std::move(value));
            }
        }
    }
    return copy;
}

CfgFile CfgFile::expandMacros(const Macros& macros) const& {
    // Expansion keeps every NUL where it was: no macro or environment value holds
    // one, and a reference whose name holds one is left as written.
    CfgFile copy = expandSections(sections, macros);
    copy.path = path;
    copy.nulValues = nulValues;
    return copy;
}

CfgFile CfgFile::expandMacros(const Macros& macros) && {
    CfgFile copy = expandSections(sections, macros);
    copy.path = std::move(path);
    copy.nulValues = std::move(nulValues);
    return copy;
}

WideString CfgFile::asString(const Property& property) {
    return property.second.empty() ? WideString() : property.second.back();
}

WideString CfgFile::asPathList(const Property& property) {
    const WideString& separator = FileUtils::pathListSeparator();
    size_t length = 0;
    for (const WideString& value : property.second) {
        length += value.size() + separator.size();
    }
    WideString joined;
    joined.reserve(length);
    for (const WideString& value : property.second) {
        if (&value != &property.second.front()) {
            joined += separator;
        }
        joined += value;
    }
    return joined;
}

bool CfgFile::asBoolean(const Property& property) {
    const WideString value = asString(property);
    if (tstrings::equalsText(value, L"true", tstrings::NO_CASE)) {
        return true;
    }
    return hasLeadingNonZeroInteger(value);
}
