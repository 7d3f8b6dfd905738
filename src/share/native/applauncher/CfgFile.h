// CfgFile.h - the parsed launcher configuration file, its lookups, and the
// expansion of the macro references in its values (CfgMacros.h).
#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "CfgMacros.h"
#include "tstrings.h"

class CfgFile {
public:
    // Name constants hold only their text and order by plain code-unit
    // comparison (letter case matters); that order is the maps' iteration order.
    // A section name and a key name are of two types, so that neither is taken
    // for the other.
    template <class Kind> class Name {
    public:
        constexpr explicit Name(std::wstring_view text) : text(text) {}
        std::wstring_view name() const { return text; }
        bool operator<(const Name& other) const { return text < other.text; }
        bool operator==(const Name& other) const { return text == other.text; }
        bool operator!=(const Name& other) const { return text != other.text; }

    private:
        std::wstring_view text;
    };

    class SectionName : public Name<SectionName> {
    public:
        using Name::Name;

        // The empty name: no recognised section. Never stored.
        static const SectionName None;
        static const SectionName Application;
        static const SectionName JavaOptions;
        static const SectionName AppCDSJavaOptions;
        static const SectionName AppCDSGenerateCacheJavaOptions;
        static const SectionName ArgOptions;
    };

    class PropertyName : public Name<PropertyName> {
    public:
        using Name::Name;

        static const PropertyName appVersion;   // "app.version"
        static const PropertyName mainJar;      // "app.mainjar"
        static const PropertyName mainModule;   // "app.mainmodule"
        static const PropertyName mainClass;    // "app.mainclass"
        static const PropertyName classPath;    // "app.classpath"
        static const PropertyName modulePath;   // "app.modulepath"
        static const PropertyName runtime;      // "app.runtime"
        static const PropertyName splash;       // "app.splash"
        static const PropertyName memory;       // "app.memory"
        static const PropertyName arguments;    // "arguments"
        static const PropertyName javaOptions;  // "java-options"
        static const PropertyName winNoRestart; // "win.norestart"
    };

    // The content of one section: every stored key has at least one value, in
    // the order of the file's lines.
    using Properties = std::map<PropertyName, StringArray>;
    using Property = Properties::value_type;

    // Reads the file (UTF-8, lines split at LF, a CR before the LF dropped).
    // Values come back unexpanded. Raises on a file that cannot be opened or read
    // to its end, and on a "[" line without "]". A value that holds a NUL is
    // kept, with its line, and refused only when the start reads it
    // (readProperty).
    static CfgFile load(const WideString& path);

    // The file that load read.
    const WideString& filePath() const { return path; }

    // The properties of the section, or an empty set that lives as long as this
    // object when the file had no such section.
    const Properties& getProperties(const SectionName& section) const;

    // How a reader takes a property's values.
    enum class Reading { LastValue, EveryValue };

    // The property of the section as the start reads it, or null when it is not
    // configured. The JVM takes its arguments, and the system its paths, as C
    // strings, which would end at a NUL: a value that the reading takes and that
    // holds one raises the parse error of its line.
    const Property* readProperty(const SectionName& section, const PropertyName& property,
                                 Reading reading) const;

    // Replaces all values of the property; creates the section when absent.
    CfgFile& setPropertyValue(const SectionName& section, const PropertyName& property,
                              const StringArray& values);

    // A copy with every value's macro references and escapes resolved. Names the
    // table lacks (in any letter case) are looked up in the environment once each,
    // by the exact name written.
    CfgFile expandMacros(const Macros& macros) const&;
    // The same of a configuration that is not used again: the values that expand
    // to themselves are moved into the result, not copied.
    CfgFile expandMacros(const Macros& macros) &&;

    // The last value.
    static WideString asString(const Property& property);
    // All values joined with the platform's path list separator.
    static WideString asPathList(const Property& property);
    // The last value: "true" in any letter case, or a leading non-zero integer.
    static bool asBoolean(const Property& property);

    // A stored value that holds a NUL: its place among the property's values and
    // the line of the file that gave it.
    struct NulValue {
        SectionName section;
        PropertyName property;
        size_t index;
        size_t lineNumber;
    };

private:
    using Sections = std::map<SectionName, Properties>;

    // The expansion of `source`, whose values are copied or, when it is not
    // const, moved where they expand to themselves.
    template <class Source> static CfgFile expandSections(Source& source, const Macros& macros);

    Sections sections;
    Properties emptyProperties;
    // The file read, and its values that hold a NUL, in the order of their lines.
    WideString path;
    std::vector<NulValue> nulValues;
};
