#!/usr/bin/env python3
"""Checks a Linux executable as readelf sees it.

Each requested check prints one line, "ok" or "FAILED" with what was found and what was
expected; the exit code is 1 when any check failed. The checks:

  exports  the symbols that the dynamic symbol table defines are exactly the --exports
           names, besides those that an --allow-defined-by library defines as well (the
           copies that the linker exports so that one definition wins)
  runtime  the C++ runtime is linked in: no libstdc++ or libgcc_s among the needed
           shared libraries
  debug    no debug information and no symbol table in the file; its .gnu_debuglink
           names a file beside it whose CRC-32 it carries

--expect-failures turns this into the checks' own test: it succeeds only when exactly the
named checks fail on the file and all others pass.
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

# The checks' shared part lives in tests/support.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from inspection_checks import CheckFailed, parse_with_shared_arguments, run_checks  # noqa: E402

CPP_RUNTIME = re.compile(r"^lib(stdc\+\+|gcc_s)\.so")


def readelf(args, *options, file=None):
    run = subprocess.run([args.readelf, "-W", *options, file or args.file], capture_output=True,
                         text=True)
    if run.returncode != 0:
        raise CheckFailed(f"{args.readelf} cannot read it: {run.stderr.strip()}")
    return run.stdout


def defined_dynamic_symbols(args, file):
    names = []
    for line in readelf(args, "--dyn-syms", file=file).splitlines():
        # Num: Value Size Type Bind Vis Ndx Name
        fields = line.split()
        if len(fields) < 8 or not fields[0].rstrip(":").isdigit():
            continue
        if fields[6] != "UND" and fields[3] not in ("SECTION", "FILE"):
            names.append(fields[7].split("@")[0])
    return sorted(set(names))


def check_exports(args):
    shared = set()
    for library in args.allow_defined_by:
        shared.update(defined_dynamic_symbols(args, library))
    found = [name for name in defined_dynamic_symbols(args, args.file) if name not in shared]
    if found != sorted(args.exports):
        shown = ", ".join(found[:20]) + (f" and {len(found) - 20} more" if len(found) > 20 else "")
        raise CheckFailed(f"the dynamic symbol table defines {len(found)} symbols ({shown}); "
                          f"expected exactly {', '.join(sorted(args.exports)) or 'none'}")
    return ", ".join(found) or "none"


def check_runtime(args):
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf(args, "-d"))
    runtime = [name for name in needed if CPP_RUNTIME.match(name)]
    if runtime:
        raise CheckFailed(f"it needs {', '.join(runtime)}; the C++ runtime should be linked in")
    return "needs only " + ", ".join(needed)


def debuglink(args):
    with tempfile.TemporaryDirectory() as work:
        raw = os.path.join(work, "debuglink")
        copy = os.path.join(work, "copy")
        run = subprocess.run([args.objcopy, "--dump-section", ".gnu_debuglink=" + raw,
                              args.file, copy], capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(raw):
            raise CheckFailed("it has no .gnu_debuglink naming its debug file")
        with open(raw, "rb") as section:
            data = section.read()
    if b"\0" not in data or len(data) % 4 != 0:
        raise CheckFailed(f"its .gnu_debuglink of {len(data)} bytes is malformed")
    name_end = data.index(b"\0")
    crc_at = (name_end + 4) // 4 * 4
    return data[:name_end].decode(), struct.unpack("<I", data[crc_at:crc_at + 4])[0]


def debug_file_path(args):
    """The path of the debug file that the program's .gnu_debuglink names, and its CRC."""
    name, crc = debuglink(args)
    return os.path.join(os.path.dirname(os.path.abspath(args.file)), name), crc


def check_debug(args):
    sections = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", readelf(args, "-S"), re.MULTILINE)
    kept = [name for name in sections if name.startswith((".debug", ".zdebug")) or
            name == ".symtab"]
    if kept:
        raise CheckFailed(f"it still holds {', '.join(kept)}")
    path, crc = debug_file_path(args)
    name = os.path.basename(path)
    if not os.path.isfile(path):
        raise CheckFailed(f"its debug file {name} is not beside it")
    with open(path, "rb") as debug_file:
        actual = zlib.crc32(debug_file.read()) & 0xFFFFFFFF
    if actual != crc:
        raise CheckFailed(f"its debug file {name} has CRC {actual:08x}, the link names {crc:08x}")
    return f"debug information in {name} beside it"


CHECKS = {"exports": check_exports, "runtime": check_runtime, "debug": check_debug}


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--objcopy", default="objcopy")
    parser.add_argument("--exports", nargs="*", metavar="NAME",
                        help="the only names the dynamic symbol table may define")
    parser.add_argument("--allow-defined-by", nargs="*", default=[], metavar="LIBRARY",
                        help="names that these shared libraries define are not counted")
    parser.add_argument("--runtime-linked-in", action="store_true")
    return parse_with_shared_arguments(parser, CHECKS)


def main():
    args = parse_arguments()
    checks = [name for name, wanted in (("exports", args.exports is not None),
                                        ("runtime", args.runtime_linked_in),
                                        ("debug", args.no_debug_info)) if wanted]
    if not checks:
        sys.exit("check-elf: no check requested")
    return run_checks(args.file, checks, lambda name: CHECKS[name](args), args.expect_failures)


if __name__ == "__main__":
    sys.exit(main())
