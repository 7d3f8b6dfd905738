// JvmLauncherLib.cpp - the start unit: builds the launch-data block through the
// exported table and starts the JVM from it. It reports its own failures by
// return values and diagnostic lines.
#include "JvmLauncherLib.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ErrorHandling.h"
#include "PlatformConventions.h"
#include "ScopedResource.h"

#define JP_DEBUG_PRINT(...) debugPrint(__FILE__, __LINE__, __VA_ARGS__)

namespace {

// The pointer arrays of a block may be unaligned; entries are read bytewise.
const char* entryAt(char* const* list, std::int32_t index) {
    const char* entry;
    std::memcpy(&entry, reinterpret_cast<const char*>(list) + sizeof(entry) * index, sizeof(entry));
    return entry;
}

const char* baseName(const char* path) {
    const char* base = path;
    for (const char* at = path; *at; ++at) {
        if (*at == '/' || *at == '\\') {
            base = at + 1;
        }
    }
    return base;
}

} // namespace

void debugPrint(const char* sourceFile, int line, const char* format, ...) {
    const char* debug = std::getenv("TARVIK_DEBUG");
    if (!debug || std::strcmp(debug, "true") != 0) {
        return;
    }
    std::fprintf(stderr, "%s:%d: ", baseName(sourceFile), line);
    va_list values;
    va_start(values, format);
    std::vfprintf(stderr, format, values);
    va_end(values);
    std::fputs("\n", stderr);
}

JvmlLauncherData* buildLaunchBuffer(const JvmlLauncherApiTable* api, LaunchDataHandle handle,
                                    std::int32_t* size) {
    if (!handle) {
        return nullptr;
    }
    JvmlLauncherData* result = nullptr;
    ScopedHeapBlock<void> block;
    const std::int32_t needed = api->getJvmlLauncherDataSize(handle);
    if (needed >= 1) {
        block.reset(std::malloc(static_cast<size_t>(needed)));
        if (!block) {
            JP_DEBUG_PRINT("%s", runtimeErrorText().c_str());
        } else if (JvmlLauncherData* filled =
                       api->initJvmlLauncherData(handle, block.get(), needed)) {
            result = filled;
            if (size) {
                *size = needed;
            }
        }
    }
    api->closeHandle(handle);
    if (result) {
        // The filled block is the caller's to free.
        block.release();
    }
    return result;
}

int startJvmFromBuffer(const JvmlLauncherData* data, void* jliLaunch) {
    JP_DEBUG_PRINT("jli lib: [%s]", data->jliPath);
    for (std::int32_t i = 0; i < data->argCount; ++i) {
        JP_DEBUG_PRINT("jli arg[%d]: [%s]", i, entryAt(data->argList, i));
    }
    if (data->envCount > 0) {
        for (std::int32_t i = 0; i < data->envCount; ++i) {
            JP_DEBUG_PRINT(
                "env var[%d]: %s=[%s]", i,
                PlatformConventions::environmentTextAsUtf8(entryAt(data->envNameList, i)).c_str(),
                PlatformConventions::environmentTextAsUtf8(entryAt(data->envValueList, i)).c_str());
        }
        for (std::int32_t i = 0; i < data->envCount; ++i) {
            if (!PlatformConventions::setEnvironmentVariable(entryAt(data->envNameList, i),
                                                             entryAt(data->envValueList, i))) {
                JP_DEBUG_PRINT("SetEnvironmentVariable(%d) failed", i);
            }
        }
    }
    const auto launch = reinterpret_cast<PlatformConventions::JliLaunchFunction>(jliLaunch);
    return launch(data->argCount, data->argList, 0, nullptr, 0, nullptr, "", "", "java", "java",
                  false, false, false, 0);
}
