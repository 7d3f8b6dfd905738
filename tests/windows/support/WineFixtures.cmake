# WineFixtures.cmake - what every Windows test run under Wine needs around its
# tests, as CTest fixtures: a bare `ctest --preset windows-...` (and
# `cmake --workflow --preset windows-...`) sets up and tears down the same as
# tools/test-all. Included by tests/CMakeLists.txt in the Windows builds.
#
# wine_headless: the Wine prefix of the programs without a display, made before
#   the first of them runs (wine_prefix_prepare), and its Wine desktop held open
#   for the whole run by desktop_keeper.exe (desktop_keeper_start, _stop). Wine
#   ends a desktop's process a moment after the last program on it has gone and
#   starts it again for the next one; a test program that starts meanwhile
#   cannot make even a message-only window. Every test that runs a program in
#   that prefix requires the fixture.
#
# test_display: one X server for every test of a run that shows windows under
#   Wine (the GUI and the end-to-end tests with message boxes), started by a
#   setup test on a free display and stopped by a cleanup test, the Wine prefix
#   of the programs with a display made on it (wine_display_prefix_prepare) and
#   its desktop held open as the headless one's is
#   (display_desktop_keeper_start, _stop). The tests that need it require the
#   fixture test_display and get LAUNCHER_TEST_DISPLAY_DIR, from which
#   tests/windows/support/run-under-wine takes the display
#   (launcher_add_display_tests of DisplayTests.cmake). They may run at the
#   same time: each finds only its own boxes (those of its own processes, or of
#   a caption no other test uses) and closes them by posting to them, so no
#   test depends on keyboard focus or on which window is in front.
#
# Making a prefix takes seconds, under the emulated arm64 Wine up to minutes; a
# setup test does it so that no test's time goes into it. Starting a Wine
# session (its system processes) takes seconds under the emulated arm64 Wine
# too, and the processes keep the output pipes of the program that started
# them open until the session ends: without a keeper that program's test would
# last as long as the session, and a session that ended in a lull between two
# tests would be started again. The keepers' setup and cleanup tests end the
# prefix's session (see desktop-keeper), so that a run never meets the
# half-ended session of the run before it.

# cmake/wine-run with the build's machine option, for programs that are not
# test programs (their runs are never tried again).
set(LAUNCHER_WINE_RUN ${CMAKE_CROSSCOMPILING_EMULATOR})
list(REMOVE_ITEM LAUNCHER_WINE_RUN --test-program)

set(LAUNCHER_TEST_DISPLAY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test-display)
set(LAUNCHER_TEST_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-under-wine)
set(LAUNCHER_TEST_DISPLAY_DIR ${CMAKE_BINARY_DIR}/test-display)

add_test(NAME wine_prefix_prepare COMMAND ${LAUNCHER_WINE_RUN} --prepare)
set_tests_properties(wine_prefix_prepare PROPERTIES FIXTURES_SETUP wine_headless TIMEOUT 600)

add_executable(desktop_keeper ${CMAKE_CURRENT_LIST_DIR}/WinDesktopKeeper.cpp)
target_include_directories(desktop_keeper PRIVATE ${LAUNCHER_SRC}/windows/native/common)
target_link_libraries(desktop_keeper PRIVATE user32)
target_link_options(desktop_keeper PRIVATE -static)
set(desktop_keeper_script ${CMAKE_CURRENT_LIST_DIR}/desktop-keeper)
set(desktop_keeper_state ${CMAKE_BINARY_DIR}/desktop-keeper)
set(display_desktop_keeper_state ${CMAKE_BINARY_DIR}/display-desktop-keeper)
add_test(NAME desktop_keeper_start
    COMMAND /bin/sh ${desktop_keeper_script} start ${desktop_keeper_state}
            $<TARGET_FILE:desktop_keeper> ${LAUNCHER_WINE_RUN})
add_test(NAME desktop_keeper_stop
    COMMAND /bin/sh ${desktop_keeper_script} stop ${desktop_keeper_state} ${LAUNCHER_WINE_RUN})
set_tests_properties(desktop_keeper_start PROPERTIES
    FIXTURES_SETUP wine_headless DEPENDS wine_prefix_prepare TIMEOUT 180)
set_tests_properties(desktop_keeper_stop PROPERTIES FIXTURES_CLEANUP wine_headless TIMEOUT 60)

# A test program's run that printed nothing fails (cmake/wine-run --test-program).
add_test(NAME wine_run.TestProgramThatPrintedNothingFails
    COMMAND /bin/sh ${CMAKE_CURRENT_LIST_DIR}/test-program-check ${LAUNCHER_WINE_RUN})
set_tests_properties(wine_run.TestProgramThatPrintedNothingFails PROPERTIES
    FIXTURES_REQUIRED wine_headless TIMEOUT 120)

add_test(NAME test_display_start
    COMMAND /bin/sh ${LAUNCHER_TEST_DISPLAY_SCRIPT} start ${LAUNCHER_TEST_DISPLAY_DIR})
add_test(NAME test_display_stop
    COMMAND /bin/sh ${LAUNCHER_TEST_DISPLAY_SCRIPT} stop ${LAUNCHER_TEST_DISPLAY_DIR})
add_test(NAME wine_display_prefix_prepare
    COMMAND /bin/sh ${LAUNCHER_TEST_DISPLAY_SCRIPT} run ${LAUNCHER_TEST_DISPLAY_DIR}
            ${LAUNCHER_WINE_RUN} --prepare)
add_test(NAME display_desktop_keeper_start
    COMMAND /bin/sh ${LAUNCHER_TEST_DISPLAY_SCRIPT} run ${LAUNCHER_TEST_DISPLAY_DIR}
            /bin/sh ${desktop_keeper_script} start ${display_desktop_keeper_state}
            $<TARGET_FILE:desktop_keeper> ${LAUNCHER_WINE_RUN})
# The X server may have gone already: the prefix is named without it.
add_test(NAME display_desktop_keeper_stop
    COMMAND ${CMAKE_COMMAND} -E env LAUNCHER_WINE_DISPLAY=1
            /bin/sh ${desktop_keeper_script} stop ${display_desktop_keeper_state}
            ${LAUNCHER_WINE_RUN})
set_tests_properties(test_display_start PROPERTIES FIXTURES_SETUP test_display TIMEOUT 60)
set_tests_properties(wine_display_prefix_prepare PROPERTIES
    FIXTURES_SETUP test_display DEPENDS test_display_start TIMEOUT 600)
set_tests_properties(display_desktop_keeper_start PROPERTIES
    FIXTURES_SETUP test_display DEPENDS wine_display_prefix_prepare TIMEOUT 180)
set_tests_properties(display_desktop_keeper_stop PROPERTIES
    FIXTURES_CLEANUP test_display TIMEOUT 60)
set_tests_properties(test_display_stop PROPERTIES FIXTURES_CLEANUP test_display TIMEOUT 60)

include(${CMAKE_CURRENT_LIST_DIR}/DisplayTests.cmake)
