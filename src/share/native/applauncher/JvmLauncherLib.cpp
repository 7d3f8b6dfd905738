// JvmLauncherLib.cpp - the start unit: builds the launch-data block through the
// exported table and starts the JVM from it. Its own steps report their failures
// by return values and diagnostic lines; Jvm::launch raises.
#include "JvmLauncherLib.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Dll.h"
#include "ErrorHandling.h"
#include "JvmLauncher.h"
#include "Log.h"
#include "PlatformConventions.h"
#include "ScopedResource.h"
#include "StartFailure.h"

#define JP_DEBUG_PRINT(...) debugPrint(__FILE__, __LINE__, __VA_ARGS__)
// A line that the caller has found enabled (debugPrintEnabled).
#define JP_DEBUG_LINE(...) printDebugLine(__FILE__, __LINE__, __VA_ARGS__)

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

// The diagnostic lines of a block: the library, each argument, each variable.
void printLaunchData(const JvmlLauncherData* data);

} // namespace

bool debugPrintEnabled() {
    const char* debug = std::getenv("TARVIK_DEBUG");
    return debug && std::strcmp(debug, "true") == 0;
}

namespace {

void printDebugLineOf(const char* sourceFile, int line, const char* format, va_list values) {
    std::fprintf(stderr, "%s:%d: ", baseName(sourceFile), line);
    std::vfprintf(stderr, format, values);
    std::fputs("\n", stderr);
}

__attribute__((format(printf, 3, 4))) void printDebugLine(const char* sourceFile, int line,
                                                          const char* format, ...) {
    va_list values;
    va_start(values, format);
    printDebugLineOf(sourceFile, line, format, values);
    va_end(values);
}

} // namespace

void debugPrint(const char* sourceFile, int line, const char* format, ...) {
    if (!debugPrintEnabled()) {
        return;
    }
    va_list values;
    va_start(values, format);
    printDebugLineOf(sourceFile, line, format, values);
    va_end(values);
}

namespace {

void printLaunchData(const JvmlLauncherData* data) {
    JP_DEBUG_LINE("jli lib: [%s]", data->jliPath);
    for (std::int32_t i = 0; i < data->argCount; ++i) {
        JP_DEBUG_LINE("jli arg[%d]: [%s]", i, entryAt(data->argList, i));
    }
    for (std::int32_t i = 0; i < data->envCount; ++i) {
        JP_DEBUG_LINE(
            "env var[%d]: %s=[%s]", i,
            PlatformConventions::environmentTextAsUtf8(entryAt(data->envNameList, i)).c_str(),
            PlatformConventions::environmentTextAsUtf8(entryAt(data->envValueList, i)).c_str());
    }
}

} // namespace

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
        static_cast<void>(block.release());
    }
    return result;
}

int startJvmFromBuffer(const JvmlLauncherData* data, void* jliLaunch) {
    // Asked once for the block, not once for each of its lines.
    if (debugPrintEnabled()) {
        printLaunchData(data);
    }
    for (std::int32_t i = 0; i < data->envCount; ++i) {
        if (!PlatformConventions::setEnvironmentVariable(entryAt(data->envNameList, i),
                                                         entryAt(data->envValueList, i))) {
            JP_DEBUG_PRINT("SetEnvironmentVariable(%d) failed", i);
        }
    }
    const auto launch = reinterpret_cast<PlatformConventions::JliLaunchFunction>(jliLaunch);
    return launch(data->argCount, data->argList, 0, nullptr, 0, nullptr, "", "", "java", "java",
                  false, false, false, 0);
}

void Jvm::launch() const {
    launch(*jvmLauncherGetAPI());
}

void Jvm::launch(const JvmlLauncherApiTable& api) const {
    const ScopedHeapBlock<JvmlLauncherData> block(
        buildLaunchBuffer(&api, makeLaunchData(), nullptr));
    // Without a block there is nothing to start from; the reason is in the ERROR
    // record of the table function that failed.
    if (!block) {
        JP_THROW_MESSAGE(L"Failed to build the JVM launch data for " << jvmLibraryPath);
    }

    LOG_TRACE(L"JVM library: \"" << jvmLibraryPath << L"\"");

    // The entry point takes the reference of this load over, so the launch holds
    // one reference of its own during the start.
    const DllFunction<void*> jliLaunch(Dll(jvmLibraryPath), L"JLI_Launch");

    if (startJvmFromBuffer(block.get(), jliLaunch) != 0) {
        JP_THROW_START_FAILURE(StartFailure::Kind::JvmRefused, jvmLibraryPath,
                               L"Failed to launch JVM");
    }
}
