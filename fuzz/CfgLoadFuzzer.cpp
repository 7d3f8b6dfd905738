// CfgLoadFuzzer.cpp - arbitrary bytes as a launcher configuration file: loading
// either succeeds or raises a JpError, and what it loads holds together.
#include <cstdint>

#include "CfgFile.h"
#include "ErrorHandling.h"
#include "FuzzSupport.h"

namespace {

using SectionName = CfgFile::SectionName;

const SectionName* const allSections[] = {
    &SectionName::Application,       &SectionName::JavaOptions,
    &SectionName::AppCDSJavaOptions, &SectionName::AppCDSGenerateCacheJavaOptions,
    &SectionName::ArgOptions,
};

bool holdsLineFeed(const WideString& value) {
    return value.find(L'\n') != WideString::npos;
}

// Every reading of every stored property: stored keys have values, and no value
// read from the file spans a line end (an expanded one may: an environment
// variable can hold one).
void readEverything(const CfgFile& cfg, bool readFromFile) {
    for (const SectionName* section : allSections) {
        for (const CfgFile::Property& property : cfg.getProperties(*section)) {
            fuzz::check(!property.second.empty(), "a stored key has at least one value");
            for (const WideString& value : property.second) {
                fuzz::check(!readFromFile || !holdsLineFeed(value), "no value holds a line feed");
            }
            fuzz::check(CfgFile::asString(property) == property.second.back(),
                        "asString is the last value");
            CfgFile::asPathList(property);
            CfgFile::asBoolean(property);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogger();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const fuzz::ScratchFile scratch(".cfg");
    const WideString path = scratch.write(fuzz::bytesOf(data, size));
    try {
        const CfgFile cfg = CfgFile::load(path);
        readEverything(cfg, true);
        const CfgFile expanded = cfg.expandMacros(
            Macros{{L"APPDIR", L"/app"}, {L"BINDIR", L"/bin"}, {L"ROOTDIR", L"/"}});
        readEverything(expanded, false);
    } catch (const JpErrorBase&) {
        // A refused file is an acceptable outcome; only crashes are findings.
    }
    return 0;
}
