// JvmlLauncherData.cpp - writing the launch-data block, in one pass that sizes
// or fills it, and the exported table over it.
#include "JvmlLauncherData.h"

#include <cstring>

#include "ErrorHandling.h"
#include "ErrorReporting.h"
#include "Log.h"
#include "PlatformConventions.h"

namespace {

constexpr std::uint64_t headerSize = sizeof(JvmlLauncherData);
// Counts cross the table as signed 32-bit values.
constexpr std::uint64_t blockSizeLimit = INT32_MAX;

// One pass over the regions of a block: a running position that starts after the
// header. Without a base only the positions are computed; with one the bytes are
// written as well. Regions follow each other without alignment, so every store
// goes through memcpy.
class BlockPass {
public:
    explicit BlockPass(JvmlLauncherData* block)
        : base(reinterpret_cast<unsigned char*>(block)), position(headerSize) {}

    bool writing() const { return base != nullptr; }

    // The offset of `size` bytes at the running position, which moves past them.
    // A block that would reach 2^31 bytes is refused before anything is written
    // beyond that size.
    std::uint64_t reserve(std::uint64_t size) {
        if (size > blockSizeLimit - position) {
            JP_THROW_MESSAGE(L"The JVM launch data would need "
                             << position + size << L" bytes or more, over the limit of "
                             << blockSizeLimit << L" bytes");
        }
        const std::uint64_t offset = position;
        position += size;
        return offset;
    }

    void* address(std::uint64_t offset) const { return base + offset; }

    void storeBytes(std::uint64_t offset, const void* bytes, std::uint64_t size) const {
        std::memcpy(base + offset, bytes, size);
    }

    void storeAddress(std::uint64_t offset, const void* pointer) const {
        storeBytes(offset, &pointer, sizeof(pointer));
    }

    void storeCount(std::uint64_t offset, std::int32_t count) const {
        storeBytes(offset, &count, sizeof(count));
    }

    // A text region; with a base, the bytes are copied and their address is stored
    // at `addressOffset`.
    void text(const char* bytes, std::uint64_t size, std::uint64_t addressOffset) {
        const std::uint64_t offset = reserve(size);
        if (writing()) {
            storeBytes(offset, bytes, size);
            storeAddress(addressOffset, address(offset));
        }
    }

    // A pointer array of `entries` entries whose address is stored at
    // `addressOffset`; returns its offset.
    std::uint64_t list(std::uint64_t entries, std::uint64_t addressOffset) {
        const std::uint64_t offset = reserve(entries * sizeof(void*));
        if (writing()) {
            storeAddress(addressOffset, address(offset));
        }
        return offset;
    }

    std::uint64_t size() const { return position; }

private:
    unsigned char* base;
    std::uint64_t position;
};

void environmentTexts(BlockPass& pass, const StringArray& texts, size_t count,
                      std::uint64_t listAddressOffset) {
    const std::uint64_t list = pass.list(count, listAddressOffset);
    for (size_t i = 0; i < count; ++i) {
        const std::string bytes = PlatformConventions::encodeEnvironmentText(texts[i]);
        pass.text(bytes.data(), bytes.size(), list + i * sizeof(void*));
    }
}

const JliLaunchData& launchData(LaunchDataHandle handle) {
    if (!handle) {
        JP_THROW_MESSAGE(L"No launch data");
    }
    return *static_cast<const JliLaunchData*>(handle);
}

void closeHandle(LaunchDataHandle handle) {
    try {
        delete static_cast<JliLaunchData*>(handle);
    }
    JP_CATCH_ALL
}

std::int32_t getJvmlLauncherDataSize(LaunchDataHandle handle) {
    try {
        return launchData(handle).initJvmlLauncherData(nullptr);
    }
    JP_CATCH_ALL
    return -1;
}

JvmlLauncherData* initJvmlLauncherData(LaunchDataHandle handle, void* buffer,
                                       std::int32_t bufferSize) {
    try {
        const JliLaunchData& data = launchData(handle);
        if (bufferSize < data.initJvmlLauncherData(nullptr)) {
            return nullptr;
        }
        if (!buffer) {
            JP_THROW_MESSAGE(L"No buffer for the launch data");
        }
        JvmlLauncherData* const block = static_cast<JvmlLauncherData*>(buffer);
        data.initJvmlLauncherData(block);
        return block;
    }
    JP_CATCH_ALL
    return nullptr;
}

} // namespace

extern "C" LAUNCHER_EXPORT const JvmlLauncherApiTable* jvmLauncherGetAPI() {
    static const JvmlLauncherApiTable table{closeHandle, getJvmlLauncherDataSize,
                                            initJvmlLauncherData};
    return &table;
}

std::int32_t JliLaunchData::initJvmlLauncherData(JvmlLauncherData* buffer) const {
    if (envValues.size() != envNames.size()) {
        JP_THROW_MESSAGE(L"The launch data has " << envNames.size() << L" environment names and "
                                                 << envValues.size() << L" values");
    }
    BlockPass pass(buffer);
    pass.text(jliPath.c_str(), jliPath.size() + 1, offsetof(JvmlLauncherData, jliPath));

    const std::uint64_t argList = pass.list(args.size() + 1, offsetof(JvmlLauncherData, argList));
    if (pass.writing()) {
        pass.storeCount(offsetof(JvmlLauncherData, argCount),
                        static_cast<std::int32_t>(args.size()));
        pass.storeAddress(argList + args.size() * sizeof(void*), nullptr);
    }
    for (size_t i = 0; i < args.size(); ++i) {
        pass.text(args[i].c_str(), args[i].size() + 1, argList + i * sizeof(void*));
    }

    if (pass.writing()) {
        pass.storeCount(offsetof(JvmlLauncherData, envCount),
                        static_cast<std::int32_t>(envNames.size()));
    }
    environmentTexts(pass, envNames, envNames.size(), offsetof(JvmlLauncherData, envNameList));
    environmentTexts(pass, envValues, envNames.size(), offsetof(JvmlLauncherData, envValueList));

    const std::int32_t count = static_cast<std::int32_t>(pass.size());
    if (buffer) {
        LOG_TRACE(L"Initialized " << count << L" bytes at " << static_cast<const void*>(buffer)
                                  << L" address");
    } else {
        LOG_TRACE(L"Need " << count << L" bytes for JvmlLauncherData buffer");
    }
    return count;
}
