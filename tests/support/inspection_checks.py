"""What the file checks of tests/inspection/check-pe.py and
tests/linux/inspection/check-elf.py share: the arguments every checker takes,
the failure of one check, and the run of the requested checks with its verdict,
including the run against a flawed fixture where exactly the expected checks
must fail."""


class CheckFailed(Exception):
    pass


def parse_with_shared_arguments(parser, checks):
    """Adds what every checker takes after its own options (--no-debug-info,
    --expect-failures with the names of its checks, and the file) and parses."""
    parser.add_argument("--no-debug-info", action="store_true")
    parser.add_argument("--expect-failures", nargs="+", choices=sorted(checks), metavar="CHECK")
    parser.add_argument("file")
    return parser.parse_args()


def run_checks(file, checks, run_one, expect_failures):
    """Runs each named check through run_one(name), which returns what it saw or
    raises CheckFailed, prints a line per check and returns the exit code."""
    failed = []
    for name in checks:
        try:
            print(f"ok     {name}: {run_one(name)}")
        except CheckFailed as failure:
            print(f"FAILED {name}: {file}: {failure}")
            failed.append(name)
    if expect_failures is None:
        return 1 if failed else 0
    if sorted(failed) == sorted(expect_failures):
        print("as expected, exactly these checks failed: " + ", ".join(failed))
        return 0
    print("FAILED the checks themselves: expected exactly "
          f"{', '.join(sorted(expect_failures))} to fail, "
          f"but these failed: {', '.join(sorted(failed)) or 'none'}")
    return 1
