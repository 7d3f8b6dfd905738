"""What the command lines of make-image and make-installer share: usage errors and the run's outcome."""

import argparse
import sys

from .stopping import stop_on_signals


class ArgumentParser(argparse.ArgumentParser):
    """Reports usage errors with exit code 1, like every other refusal of the tool."""

    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(1, f"{self.prog}: error: {message}\n")


def run_tool(tool, outcome, refusal, work, report):
    """Runs WORK() with the tool's signal handling (a stop says OUTCOME) and hands its result to REPORT.
    A REFUSAL or a failed file operation is one line naming the tool, and exit code 1; else 0."""
    stop_on_signals(tool, outcome)
    try:
        result = work()
    except (refusal, OSError) as error:
        print(f"{tool}: {error}", file=sys.stderr)
        return 1
    report(result)
    return 0
