// WinTestMain.cpp - the entry of the Windows test program. Started as the child
// of a process test (WinTestChild.h), it checks its arguments and exits before
// any test is listed or run; otherwise it runs the tests.
#include <gtest/gtest.h>

#include "WinTestChild.h"

int main(int argc, char** argv) {
    test::runAsChildWhenAsked();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
