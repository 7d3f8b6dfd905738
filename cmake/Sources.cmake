# Library targets of the launcher: the portable sources under src/share and each
# platform's implementation under src/<platform>, listed here file by file.

set(LAUNCHER_SRC ${PROJECT_SOURCE_DIR}/src)
set(share_common ${LAUNCHER_SRC}/share/native/common)
set(share_applauncher ${LAUNCHER_SRC}/share/native/applauncher)
set(platform_common ${LAUNCHER_SRC}/${LAUNCHER_PLATFORM}/native/common)
set(platform_applauncher ${LAUNCHER_SRC}/${LAUNCHER_PLATFORM}/native/applauncher)

# Each library is made of two object libraries: its portable sources, which see only the
# portable include folders, and its platform sources, which also see their platform's
# folder. The platform folders are no usage requirement of the libraries, so that a
# portable file that included a platform header (WinHeaders.h, LinuxSysInfo.h) would
# not compile; platform code that uses a library (the entry points, the tests of
# platform code) names them itself, by launcher_use_platform_headers.
if(WIN32)
    set(platform_common_sources
        ${platform_common}/WinApp.cpp
        ${platform_common}/WinConsoleOutput.cpp
        ${platform_common}/WinDll.cpp
        ${platform_common}/WinErrorHandling.cpp
        ${platform_common}/WinFileStreams.cpp
        ${platform_common}/WinFileUtils.cpp
        ${platform_common}/WinLog.cpp
        ${platform_common}/WinPlatform.cpp
        ${platform_common}/WinSysInfo.cpp
        ${platform_common}/WinTstrings.cpp)
    set(platform_common_libraries shell32 user32 kernel32)
    set(platform_applauncher_sources
        ${platform_applauncher}/WinCapturedText.cpp
        ${platform_applauncher}/WinFailureSink.cpp
        ${platform_applauncher}/WinLaunchPlatform.cpp
        ${platform_applauncher}/WinPlatformConventions.cpp
        ${platform_applauncher}/WinProcessorMismatch.cpp
        ${platform_applauncher}/WinRestartCapture.cpp
        ${platform_applauncher}/WinRestartConsoleEvents.cpp
        ${platform_applauncher}/WinRestartExecutor.cpp
        ${platform_applauncher}/WinRestartMessageLoop.cpp
        ${platform_applauncher}/WinRestartOptions.cpp
        ${platform_applauncher}/WinRestartPath.cpp
        ${platform_applauncher}/WinRestartReport.cpp
        ${platform_applauncher}/WinRestartWindowWatch.cpp
        ${platform_applauncher}/WinRuntimeLibraries.cpp
        ${platform_applauncher}/WinStartFailureBox.cpp)
    # jvmLauncherGetAPI is a PE export of the executable.
    set(launcher_export_definition "LAUNCHER_EXPORT=__declspec(dllexport)")
    # The launcher executable (its entry point and resources) is made in cmake/Windows.cmake.
else()
    set(platform_common_sources
        ${platform_common}/LinuxDll.cpp
        ${platform_common}/LinuxErrorHandling.cpp
        ${platform_common}/LinuxFileStreams.cpp
        ${platform_common}/LinuxFileUtils.cpp
        ${platform_common}/LinuxLog.cpp
        ${platform_common}/LinuxPlatform.cpp
        ${platform_common}/LinuxSysInfo.cpp
        ${platform_common}/LinuxTstrings.cpp)
    set(platform_common_libraries ${CMAKE_DL_LIBS})
    set(platform_applauncher_sources
        ${platform_applauncher}/LinuxJvmStartMark.cpp
        ${platform_applauncher}/LinuxLaunchPlatform.cpp
        ${platform_applauncher}/LinuxPlatformConventions.cpp
        ${platform_applauncher}/LinuxProcessorMismatch.cpp
        ${platform_applauncher}/LinuxRuntimeLibraries.cpp)
    # jvmLauncherGetAPI is a symbol of the executable's dynamic symbol table (its
    # dynamic list, see launcher_link_like_linux_launcher).
    set(launcher_export_definition
        "LAUNCHER_EXPORT=__attribute__((visibility(\"default\")))")
endif()

# A library of the launcher, built from two object libraries: its portable half sees
# the portable include folders alone, its platform half those and the platform's, and
# the library passes on only its own portable folder and what it links.
function(launcher_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 library "" "EXPORTS"
        "PORTABLE;PLATFORM;INCLUDES;PLATFORM_INCLUDES;LINKS")
    add_library(${name}_portable OBJECT ${library_PORTABLE})
    target_include_directories(${name}_portable PRIVATE ${library_INCLUDES})
    add_library(${name}_platform OBJECT ${library_PLATFORM})
    target_include_directories(${name}_platform PRIVATE
        ${library_INCLUDES} ${library_PLATFORM_INCLUDES})
    # The objects of both halves, the portable ones first, as one library.
    add_library(${name} STATIC $<TARGET_OBJECTS:${name}_portable>
        $<TARGET_OBJECTS:${name}_platform>)
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${name} INTERFACE ${library_EXPORTS})
    target_link_libraries(${name} INTERFACE ${library_LINKS})
endfunction()

launcher_add_library(launcher_common
    PORTABLE
        ${share_common}/ErrorHandling.cpp
        ${share_common}/ErrorReporting.cpp
        ${share_common}/FileStreams.cpp
        ${share_common}/FileUtils.cpp
        ${share_common}/Log.cpp
        ${share_common}/MessageText.cpp
        ${share_common}/SourcePosition.cpp
        ${share_common}/app.cpp
        ${share_common}/tstrings.cpp
    PLATFORM ${platform_common_sources}
    INCLUDES ${share_common}
    PLATFORM_INCLUDES ${platform_common}
    EXPORTS ${share_common}
    LINKS ${platform_common_libraries})

launcher_add_library(launcher_applauncher
    PORTABLE
        ${share_applauncher}/AppLauncher.cpp
        ${share_applauncher}/CfgFile.cpp
        ${share_applauncher}/CfgMacros.cpp
        ${share_applauncher}/JvmLauncher.cpp
        ${share_applauncher}/JvmLauncherLib.cpp
        ${share_applauncher}/JvmlLauncherData.cpp
        ${share_applauncher}/LaunchSequence.cpp
        ${share_applauncher}/PackageFile.cpp
        ${share_applauncher}/PlatformConventions.cpp
        ${share_applauncher}/StartFailure.cpp
    PLATFORM ${platform_applauncher_sources}
    INCLUDES ${share_common} ${share_applauncher}
    PLATFORM_INCLUDES ${platform_common} ${platform_applauncher}
    EXPORTS ${share_applauncher}
    LINKS launcher_common)

set(launcher_library_halves launcher_common_portable launcher_common_platform
    launcher_applauncher_portable launcher_applauncher_platform)
target_compile_definitions(launcher_applauncher_portable PRIVATE "${launcher_export_definition}")
target_compile_definitions(launcher_applauncher_platform PRIVATE "${launcher_export_definition}")
target_compile_definitions(launcher_applauncher INTERFACE "${launcher_export_definition}")
if(NOT WIN32)
    set_target_properties(${launcher_library_halves} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()

# The platform's own headers, for a target of platform code that uses the libraries.
function(launcher_use_platform_headers target)
    target_include_directories(${target} PRIVATE ${platform_common} ${platform_applauncher})
endfunction()

# The optimisation of the launcher's own code in a release build, chosen per build
# by measurement (docs/performance.md): a start runs most of the code once, so
# what counts is how many pages of it are touched more than how many instructions
# run. -O3's inlining and unrolling made the code a seventh larger for about as
# many instructions. Each function and datum has a section of its own, so that the
# linker leaves out whatever nothing calls.
if(WIN32)
    set(launcher_default_optimization -Os)
else()
    set(launcher_default_optimization -O2)
endif()
set(LAUNCHER_OPTIMIZATION ${launcher_default_optimization} CACHE STRING
    "Optimisation of the launcher's code in a release build (-Os, -O2, ...)")
function(launcher_optimize target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:${LAUNCHER_OPTIMIZATION}>
        -ffunction-sections -fdata-sections)
endfunction()
foreach(half ${launcher_library_halves})
    launcher_optimize(${half})
endforeach()

# What a shipped launcher executable gets beyond the libraries: the linker drops
# the sections that nothing reaches, and the C++ runtime's name demangler stays out
# (src/share/native/applauncher/NoDemangler.cpp tells why). A sanitizer build
# keeps the demangler, which its reports use.
function(launcher_link_as_shipped target)
    target_link_options(${target} PRIVATE "LINKER:--gc-sections")
    if(NOT LAUNCHER_SANITIZED)
        target_sources(${target} PRIVATE ${share_applauncher}/NoDemangler.cpp)
    endif()
endfunction()

# A Linux executable that carries the launcher's code links as the launcher does.
# Its dynamic symbol table exports jvmLauncherGetAPI and nothing else of ours:
# every further symbol would cost the loader a lookup at each start and could
# bind the runtime's libraries (the JVM's own C++ runtime among them) to our
# functions. The C++ runtime is linked in, as on Windows: loading the shared
# libstdc++ and libgcc_s took most of the launcher's own start-up time.
# A sanitizer build keeps the shared C++ runtime: the sanitizer runtimes need it, and
# a second copy linked in would be exported to them.
function(launcher_link_like_linux_launcher target)
    set(dynamic_list ${LAUNCHER_SRC}/linux/native/applauncher/LinuxLauncher.dynlist)
    if(NOT LAUNCHER_SANITIZED)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
    target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${dynamic_list}")
    # The parts of the C++ runtime that nothing calls stay out: a third of its size,
    # pages that each start would map.
    target_link_options(${target} PRIVATE "LINKER:--gc-sections")
    # Code built for a position-dependent or PIE executable reaches the C library's data
    # (stderr) through copy relocations, and each copy is a definition in the dynamic
    # symbol table: the program's own sources and the libraries are built as PIC.
    target_compile_options(${target} PRIVATE -fPIC)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dynamic_list})
endfunction()

if(NOT WIN32)
    # The Linux launcher: its entry point over the libraries.
    add_executable(applauncher ${platform_applauncher}/LinuxLauncher.cpp)
    launcher_use_platform_headers(applauncher)
    launcher_optimize(applauncher)
    target_link_libraries(applauncher PRIVATE launcher_applauncher)
    launcher_link_like_linux_launcher(applauncher)
    launcher_link_as_shipped(applauncher)
    launcher_ship_without_debug_info(applauncher)
endif()
