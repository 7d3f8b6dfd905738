# DisplayTests.cmake - launcher_add_display_tests(): the tests that show windows
# under Wine, one CTest test per gtest case. Like gtest_discover_tests in its
# PRE_TEST mode, the cases are listed when CTest starts (listing needs no
# display), and listed again only when the program has changed; unlike it, a
# skipped case fails unless SKIPPED_CASES_ALLOWED (then it counts as skipped),
# a run of no case fails, and so does a listing that fails or finds nothing.
# Each case runs on the test run's X server (the fixture test_display).
#
# gtest_discover_tests (CMake 3.25) cannot do this: the properties given to it
# come after its own SKIP_REGULAR_EXPRESSION, but CTest keeps every skip
# pattern a test is given rather than the last, and a matching skip pattern
# wins over a FAIL_REGULAR_EXPRESSION, so a skipped case would still count as
# skipped.
#
#   launcher_add_display_tests(TARGET [NAME name] [FILTER gtest-filter]
#                              [TIMEOUT seconds] [SKIPPED_CASES_ALLOWED] [RUN_SERIAL])
#
# NAME tells apart several calls for one target (default: the target's name);
# RUN_SERIAL runs each case with no other test beside it.

set(launcher_display_tests_script ${CMAKE_CURRENT_LIST_DIR}/add-display-tests.cmake)

function(launcher_add_display_tests target)
    cmake_parse_arguments(arg "SKIPPED_CASES_ALLOWED;RUN_SERIAL" "NAME;FILTER;TIMEOUT" "" ${ARGN})
    if(NOT arg_NAME)
        set(arg_NAME ${target})
    endif()
    if(NOT arg_FILTER)
        set(arg_FILTER "*")
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 180)
    endif()
    set(runner /bin/sh ${LAUNCHER_TEST_RUNNER} ${CMAKE_CROSSCOMPILING_EMULATOR})
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME}_display_tests.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(display_tests_program [==[$<TARGET_FILE:${target}>]==])
set(display_tests_runner [==[${runner}]==])
set(display_tests_filter [==[${arg_FILTER}]==])
set(display_tests_timeout ${arg_TIMEOUT})
set(display_tests_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(display_tests_state [==[${LAUNCHER_TEST_DISPLAY_DIR}]==])
set(display_tests_skips_allowed ${arg_SKIPPED_CASES_ALLOWED})
set(display_tests_run_serial ${arg_RUN_SERIAL})
set(display_tests_settings [==[${include_file}]==])
set(display_tests_cache [==[${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME}_display_tests_list.cmake]==])
include([==[${launcher_display_tests_script}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
