"""A tool's run stopped by a signal: the programs it started are ended with it.

The signal may come while a program is being started, before the code that
would end it on an error holds it; so the stop looks up this process's children
itself, ends and reaps them, and then ends the run as an error does.
"""

import os
import signal
import sys

STOPPING_SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


def child_processes():
    """The ids of the processes whose parent is this one."""
    own = os.getpid()
    children = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # "pid (name) state ppid ...": the name may hold blanks and parentheses.
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if len(fields) > 1 and int(fields[1]) == own:
            children.append(int(entry))
    return children


def end_child_processes():
    for child in child_processes():
        try:
            os.kill(child, signal.SIGKILL)
            os.waitpid(child, 0)
        except (ProcessLookupError, ChildProcessError):
            pass


def stop_on_signals(tool, outcome):
    """Makes SIGTERM, SIGHUP and SIGINT end the run with one line that names the tool and
    `outcome`, and the exit code 128 + the signal's number, after ending its programs."""

    def stop(signal_number, frame):
        end_child_processes()
        print(f"{tool}: stopped by signal {signal_number}; {outcome}", file=sys.stderr)
        raise SystemExit(128 + signal_number)

    for signal_number in STOPPING_SIGNALS:
        signal.signal(signal_number, stop)
