# Library targets of the launcher. The build picks the platform files: portable
# code lives under src/share, each platform's implementation under src/<platform>.

set(LAUNCHER_SRC ${PROJECT_SOURCE_DIR}/src)

file(GLOB launcher_common_sources CONFIGURE_DEPENDS
    ${LAUNCHER_SRC}/share/native/common/*.cpp
    ${LAUNCHER_SRC}/${LAUNCHER_PLATFORM}/native/common/*.cpp)
add_library(launcher_common STATIC ${launcher_common_sources})
target_include_directories(launcher_common PUBLIC
    ${LAUNCHER_SRC}/share/native/common
    ${LAUNCHER_SRC}/${LAUNCHER_PLATFORM}/native/common)
if(WIN32)
    target_link_libraries(launcher_common PUBLIC shell32 user32 kernel32)
else()
    target_link_libraries(launcher_common PUBLIC ${CMAKE_DL_LIBS})
endif()

file(GLOB launcher_applauncher_sources CONFIGURE_DEPENDS
    ${LAUNCHER_SRC}/share/native/applauncher/*.cpp)
if(launcher_applauncher_sources)
    add_library(launcher_applauncher STATIC ${launcher_applauncher_sources})
else()
    add_library(launcher_applauncher INTERFACE)
endif()
target_include_directories(launcher_applauncher INTERFACE ${LAUNCHER_SRC}/share/native/applauncher)
if(launcher_applauncher_sources)
    target_include_directories(launcher_applauncher PUBLIC ${LAUNCHER_SRC}/share/native/applauncher)
    target_link_libraries(launcher_applauncher PUBLIC launcher_common)
else()
    target_link_libraries(launcher_applauncher INTERFACE launcher_common)
endif()
