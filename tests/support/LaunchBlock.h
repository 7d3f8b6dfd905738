// LaunchBlock.h - reading launch-data blocks in tests. The block's regions are
// unaligned, so every value is read bytewise.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "JvmLauncher.h"

namespace test {

template <class T> T readAt(const unsigned char* base, size_t offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof(value));
    return value;
}

inline const unsigned char* addressAt(const unsigned char* base, size_t offset) {
    return readAt<const unsigned char*>(base, offset);
}

// The offset of an address inside the block, or -1 for one outside it.
inline std::int64_t offsetOf(const unsigned char* base, const unsigned char* address,
                             size_t blockSize) {
    if (address < base || address > base + blockSize) {
        return -1;
    }
    return address - base;
}

// The launch data of a Jvm, closed through the table when the object goes.
class LaunchData {
public:
    explicit LaunchData(const Jvm& jvm) : handle(jvm.makeLaunchData()) {}
    explicit LaunchData(JliLaunchData* data) : handle(data) {}
    ~LaunchData() { jvmLauncherGetAPI()->closeHandle(handle); }
    LaunchData(const LaunchData&) = delete;
    LaunchData& operator=(const LaunchData&) = delete;

    LaunchDataHandle get() const { return handle; }
    const JliLaunchData& data() const { return *static_cast<const JliLaunchData*>(handle); }

    std::int32_t size() const { return jvmLauncherGetAPI()->getJvmlLauncherDataSize(handle); }
    JvmlLauncherData* fill(std::vector<unsigned char>& buffer, std::int32_t bufferSize) const {
        return jvmLauncherGetAPI()->initJvmlLauncherData(handle, buffer.data(), bufferSize);
    }

private:
    LaunchDataHandle handle;
};

} // namespace test
