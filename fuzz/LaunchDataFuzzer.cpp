// LaunchDataFuzzer.cpp - the launch-data block of arbitrary JVM descriptions,
// sized and filled through the exported table: the size is the count the fill
// writes, every address lies inside the block, each text arrives exactly, and
// no byte past the count or of a too small buffer is touched.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ErrorHandling.h"
#include "FuzzSupport.h"
#include "JvmLauncher.h"
#include "PlatformConventions.h"
#include "ScopedResource.h"

namespace {

// Fill pattern of the buffer before the calls under test; a byte that differs from it afterwards
// has been written.
constexpr unsigned char untouched = 0xA5;
// Room behind the block, so that a write past the reported size lands in memory that can be
// inspected.
constexpr size_t slack = 64;
constexpr size_t headerSize = sizeof(JvmlLauncherData);

// Some texts from UTF-8 or raw bytes, some from raw 32-bit units: surrogates and
// units beyond U+10FFFF reach the conversions too.
WideString takeText(FuzzedDataProvider& input) {
    // One input bit picks the form. Once the input is used up the provider returns zeros and range
    // minimums, so the remaining texts come out empty.
    if (input.ConsumeBool()) {
        return fuzz::textOf(input.ConsumeRandomLengthString(64));
    }
    WideString text(input.ConsumeIntegralInRange<size_t>(0, 16), L'\0');
    for (wchar_t& unit : text) {
        // A unit may also be zero, so null characters can occur in the middle of a text.
        unit = static_cast<wchar_t>(input.ConsumeIntegral<std::uint32_t>());
    }
    return text;
}

// What is given to the Jvm, kept aside so that checkBlock can work out the expected bytes on its
// own. names[i] and values[i] form one pair, so both lists have the same length.
struct Description {
    WideString libraryPath;
    StringArray arguments;
    StringArray names;
    StringArray values;
};

// The order and the ranges of these reads decide what an input's bytes mean; changing them gives
// inputs saved earlier a different description.
Description takeDescription(FuzzedDataProvider& input) {
    Description description;
    description.libraryPath = takeText(input);
    const size_t arguments = input.ConsumeIntegralInRange<size_t>(0, 40);
    const size_t pairs = input.ConsumeIntegralInRange<size_t>(0, 8);
    for (size_t i = 0; i < arguments; ++i) {
        description.arguments.push_back(takeText(input));
    }
    for (size_t i = 0; i < pairs; ++i) {
        description.names.push_back(takeText(input));
        description.values.push_back(takeText(input));
    }
    return description;
}

// Reads the block's values through memcpy: its arrays may lie at any address.
template <class T> T readAt(const unsigned char* at) {
    // T must be trivially copyable; here it is a 32-bit count or a pointer.
    T value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Checks a text stored in the block, after the previous region, ending at or
// before the block's end, with exactly the expected bytes (the ending unit
// included); returns where the next region starts.
const unsigned char* checkText(const unsigned char* block, size_t size, const void* address,
                               const unsigned char* expectedAt, const std::string& expected) {
    const auto* text = static_cast<const unsigned char*>(address);
    fuzz::check(text == expectedAt, "each region directly follows the previous one");
    // Must come before the comparison below: fuzz::check aborts on failure, so memcmp reads only
    // bytes inside the block.
    fuzz::check(text >= block + headerSize && text + expected.size() <= block + size,
                "every text lies inside the block");
    fuzz::check(std::memcmp(text, expected.data(), expected.size()) == 0,
                "every text arrives with exactly its encoded bytes");
    return text + expected.size();
}

// Checks a pointer array of `entries` entries at `address`; returns where it ends.
const unsigned char* checkList(const unsigned char* block, size_t size, const void* address,
                               const unsigned char* expectedAt, size_t entries) {
    const auto* list = static_cast<const unsigned char*>(address);
    fuzz::check(list == expectedAt, "each array directly follows the previous region");
    // Callers read the entries only after this check has passed. With 8-byte pointers, an array of
    // 3 entries takes 24 bytes.
    fuzz::check(list >= block + headerSize && list + entries * sizeof(void*) <= block + size,
                "every array lies inside the block");
    return list + entries * sizeof(void*);
}

// Checks a pointer array followed by its texts in list order. Unlike the argument list it has no
// closing null entry; with no texts the array takes no room, but its address must still equal
// `at`.
const unsigned char* checkTexts(const unsigned char* block, size_t size, const void* listAddress,
                                const unsigned char* at, const std::vector<std::string>& texts) {
    const auto* list = static_cast<const unsigned char*>(listAddress);
    at = checkList(block, size, listAddress, at, texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        at = checkText(block, size, readAt<const void*>(list + i * sizeof(void*)), at, texts[i]);
    }
    return at;
}

// Uses the encoded text as it is returned, whereas checkBlock appends the ending null itself to
// the arguments and the library path.
std::vector<std::string> environmentBytes(const StringArray& texts) {
    std::vector<std::string> bytes;
    for (const WideString& text : texts) {
        bytes.push_back(PlatformConventions::encodeEnvironmentText(text));
    }
    return bytes;
}

// The block laid out as the format describes, region by region up to the count.
void checkBlock(const unsigned char* block, size_t size, const Description& description) {
    std::vector<std::string> arguments;
    for (const WideString& argument : description.arguments) {
        arguments.push_back(tstrings::encodeAnsi(argument) + '\0');
    }
    fuzz::check(readAt<std::int32_t>(block + offsetof(JvmlLauncherData, argCount)) ==
                    static_cast<std::int32_t>(arguments.size()),
                "argCount is the number of arguments");
    fuzz::check(readAt<std::int32_t>(block + offsetof(JvmlLauncherData, envCount)) ==
                    static_cast<std::int32_t>(description.names.size()),
                "envCount is the number of pairs");

    // `at` moves through the block in storage order: library path, argument array, argument texts,
    // name array, names, value array, values. Each check returns the start of the next region, so
    // the calls cannot be reordered.
    const unsigned char* at = block + headerSize;
    at = checkText(block, size, readAt<const void*>(block + offsetof(JvmlLauncherData, jliPath)),
                   at, tstrings::encodeUtf8(description.libraryPath) + '\0');
    const void* argList = readAt<const void*>(block + offsetof(JvmlLauncherData, argList));
    // One entry more than there are arguments, for the closing null: two arguments need three
    // entries. This range check has to precede the reading of that last entry.
    at = checkList(block, size, argList, at, arguments.size() + 1);
    const auto* argEntries = static_cast<const unsigned char*>(argList);
    fuzz::check(readAt<const void*>(argEntries + arguments.size() * sizeof(void*)) == nullptr,
                "the argument list ends with a null entry");
    for (size_t i = 0; i < arguments.size(); ++i) {
        at = checkText(block, size, readAt<const void*>(argEntries + i * sizeof(void*)), at,
                       arguments[i]);
    }
    at = checkTexts(block, size,
                    readAt<const void*>(block + offsetof(JvmlLauncherData, envNameList)), at,
                    environmentBytes(description.names));
    at = checkTexts(block, size,
                    readAt<const void*>(block + offsetof(JvmlLauncherData, envValueList)), at,
                    environmentBytes(description.values));
    // No region may leave a gap before the next, so ending exactly here means that the reported
    // size is neither too large nor too small.
    fuzz::check(at == block + size, "the size is the count that filling writes");
}

bool allUntouched(const unsigned char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != untouched) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogger();
    return 0;
}

// Builds a Jvm from the input, then sizes the block, tries a buffer that is too small, fills a
// large one and compares the result with the description.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const Description description = takeDescription(input);
    Jvm jvm;
    jvm.setLibraryPath(description.libraryPath);
    for (const WideString& argument : description.arguments) {
        jvm.appendArgument(argument);
    }
    for (size_t i = 0; i < description.names.size(); ++i) {
        jvm.addEnvironmentPair(description.names[i], description.values[i]);
    }

    LaunchDataHandle handle = nullptr;
    try {
        handle = jvm.makeLaunchData();
    } catch (const JpErrorBase&) {
        // No handle was returned on this path, so there is none to close.
        return 0; // a description the conversions refuse makes no launch data
    }
    const JvmlLauncherApiTable* api = jvmLauncherGetAPI();
    const std::int32_t count = api->getJvmlLauncherDataSize(handle);
    // Compared as signed numbers and before the cast below: a negative count fails here, while
    // cast to size_t it would become a huge size.
    fuzz::check(count >= static_cast<std::int32_t>(headerSize), "the size covers the header");
    const size_t blockSize = static_cast<size_t>(count);

    const ScopedHeapBlock<unsigned char> buffer(
        static_cast<unsigned char*>(std::malloc(blockSize + slack)));
    fuzz::check(buffer.isValid(), "the buffer can be allocated");
    std::memset(buffer.get(), untouched, blockSize + slack);
    // Has to run before the successful fill, while the whole buffer still holds the pattern. As
    // nothing may be written here, the same pattern serves the second call without another memset.
    fuzz::check(api->initJvmlLauncherData(handle, buffer.get(), count - 1) == nullptr,
                "a buffer one byte too small is refused");
    fuzz::check(allUntouched(buffer.get(), blockSize + slack),
                "a refused buffer is left untouched");

    // The stated capacity is 64 bytes more than needed, so the fill must stop at its own count and
    // not at the end of the buffer.
    JvmlLauncherData* block = api->initJvmlLauncherData(
        handle, buffer.get(), static_cast<std::int32_t>(blockSize + slack));
    fuzz::check(block == reinterpret_cast<JvmlLauncherData*>(buffer.get()),
                "a large enough buffer is filled and returned");
    fuzz::check(allUntouched(buffer.get() + blockSize, slack),
                "bytes past the count stay untouched");
    // Gets the reported size, not the capacity, so an address that points into the slack counts as
    // outside the block.
    checkBlock(buffer.get(), blockSize, description);
    // Asked after a refused and a successful fill, so neither may change what the handle
    // describes. The handle is closed only after this last use.
    fuzz::check(api->getJvmlLauncherDataSize(handle) == count, "sizing again gives the same count");
    api->closeHandle(handle);
    return 0;
}
