"""The launcher executable to copy: the build's variant for the target, or a given one checked."""

import pathlib

from .common import ImageError, PE_MACHINES, REPO, TARGETS
from .binaries import PE_SUBSYSTEM_CONSOLE, pe_machine, pe_subsystem


# The UTF-8 variant's manifest makes UTF-8 the process's ANSI code page with this setting.
UTF8_CODE_PAGE_SETTING = b">UTF-8</activeCodePage>"


def default_launcher(target, ansi=False, console=False):
    """The build's launcher for TARGET: on Windows the UTF-8 variant unless ANSI, the console one with CONSOLE.
    That of the preset's build (build/<target>), else the one that make demo built (build/demo-<target>)."""
    name = "applauncher"
    if TARGETS[target][0]:
        name += ("-console" if console else "") + ("" if ansi else "-utf8") + ".exe"
    built = REPO / "build" / target / "bin" / name
    demo = REPO / "build" / f"demo-{target}" / "bin" / name
    return demo if not built.is_file() and demo.is_file() else built


def check_variant_options(args):
    """Refuses launcher variant options that do not apply to the target or to each other."""
    if not TARGETS[args.target][0]:
        if args.utf8:
            raise ImageError("--utf8 picks the UTF-8 variant of the Windows launcher; on Linux the launcher takes "
                             "the locale's encoding, so use a UTF-8 locale instead")
        if args.ansi:
            raise ImageError("--ansi picks the Windows launcher that keeps the system's code page; on Linux the "
                             "launcher takes the locale's encoding")
        if args.console:
            raise ImageError("--console picks the console variant of the Windows launcher; the Linux launcher "
                             "always writes to the terminal it is started from")
    elif args.utf8 and args.ansi:
        raise ImageError("give only one of --utf8 and --ansi (UTF-8 is the default)")


def check_launcher_variant(args, path):
    """Refuses a launcher given with --launcher that is not of the kind that --utf8, --ansi or --console asked for."""
    if not TARGETS[args.target][0]:
        return
    with open(path, "rb") as file:
        content = file.read()
    if args.utf8 and UTF8_CODE_PAGE_SETTING not in content:
        raise ImageError(f"the launcher {path} is not the UTF-8 variant (its manifest does not set the UTF-8 "
                         "code page); give applauncher-utf8.exe, or leave --utf8 out")
    if args.ansi and UTF8_CODE_PAGE_SETTING in content:
        raise ImageError(f"the launcher {path} is the UTF-8 variant (its manifest sets the UTF-8 code page); "
                         "give applauncher.exe, or leave --ansi out")
    if args.console and pe_subsystem(content) != PE_SUBSYSTEM_CONSOLE:
        raise ImageError(f"the launcher {path} is not a console program; give applauncher-console-utf8.exe "
                         "(or applauncher-console.exe with --ansi), or leave --console out")


def check_launcher(target, path):
    if not path.is_file():
        raise ImageError(f"launcher not found: {path} (build it with: cmake --preset {target} && "
                         f"cmake --build --preset {target}, or give --launcher)")
    with open(path, "rb") as file:
        head = file.read(4096)
    if target == "linux":
        if not head.startswith(b"\x7fELF"):
            raise ImageError(f"the launcher {path} is not a Linux (ELF) executable")
        return
    machine = pe_machine(head)
    if machine is None:
        raise ImageError(f"the launcher {path} is not a Windows (PE) executable")
    if machine != PE_MACHINES[target]:
        raise ImageError(f"the launcher {path} is built for another machine (PE machine 0x{machine:04X}), "
                         f"not for {target}")


def ansi_warnings(args, inputs):
    """With --ansi, the values that reach Java through the ANSI code page and hold characters beyond ASCII:
    each reaches Java only on a machine whose code page holds all of them, and as "?" elsewhere."""
    if not TARGETS[args.target][0] or not args.ansi:
        return []
    values = [("the name", args.name)] + [("the file name", name) for name in inputs]
    values += [("the splash file name", pathlib.Path(args.splash).name)] if args.splash is not None else []
    values += [("the JVM option", v) for v in args.java_option] + [("the argument", v) for v in args.argument]
    values += [("the class path entry", v) for v in args.class_path]
    values += [("the module path entry", v) for v in args.module_path]
    warnings = []
    for what, value in values:
        beyond = "".join(sorted(set(c for c in value if ord(c) > 127)))
        if beyond:
            western = "holds" if all(can_encode(c, "cp1252") for c in beyond) else "does not hold"
            warnings.append(f"{what} {value!r} holds {beyond!r}, which the --ansi launcher hands to Java in the "
                            f"machine's ANSI code page: where that lacks them Java gets '?' instead (Windows-1252, "
                            f"the Western one, {western} them); leave --ansi out for the UTF-8 launcher, which hands "
                            "over every character")
    return warnings


def can_encode(text, encoding):
    try:
        text.encode(encoding)
        return True
    except UnicodeEncodeError:
        return False
