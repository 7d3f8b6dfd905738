#!/usr/bin/env python3
"""Runs the tests of the tools (tests/tools/test_*.py) and ends with one summary line.

Usage: tests/tools/run.py [-v] [TEST_NAME_PATTERN ...]
The closing line reads "N passed, N failed, N skipped"; the exit code is 1 when a
test failed or raised, or when no test ran at all.
"""

import pathlib
import sys
import unittest


class CountingResult(unittest.TextTestResult):
    """Counts passed tests apart, so that a skipped test never counts as passed."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = 0

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1


def main(argv):
    verbosity = 2 if "-v" in argv else 1
    patterns = [a for a in argv if a != "-v"]
    here = pathlib.Path(__file__).resolve().parent
    loader = unittest.TestLoader()
    if patterns:
        loader.testNamePatterns = [p if "*" in p else f"*{p}*" for p in patterns]
    suite = loader.discover(str(here), pattern="test_*.py", top_level_dir=str(here))
    runner = unittest.TextTestRunner(verbosity=verbosity, resultclass=CountingResult, stream=sys.stdout)
    result = runner.run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    skipped = len(result.skipped)
    for test, reason in result.skipped:
        print(f"skipped: {test.id()}: {reason}")
    print(f"{result.passed} passed, {failed} failed, {skipped} skipped")
    return 0 if failed == 0 and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
