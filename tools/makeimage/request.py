"""Checking a request as a whole before anything is written."""

import pathlib

from .common import ImageError, TARGETS, check_windows_file_name
from .config import check_value
from .application import collect_inputs
from .java_runtime import OWN_JLINK_OPTIONS, check_runtime
from .identity import check_identity, check_name
from .launcher_exe import check_launcher, check_launcher_variant, check_variant_options, default_launcher


def check_package(name):
    if not name:
        raise ImageError("the package name is empty; leave --package out for no package file")
    if "/" in name or "\\" in name:
        raise ImageError(f"the package name {name!r} holds a path separator; it names one directory")
    check_value("the package name", name)


def check_jlink_request(args):
    if args.jlink_modules is None:
        given = [o for o, v in (("--jlink-option", args.jlink_option), ("--jmods", args.jmods)) if v]
        if given:
            raise ImageError(", ".join(given) + (" tells" if len(given) == 1 else " tell")
                             + " jlink how to make the runtime; give --jlink-modules too")
        return
    if not [m for m in args.jlink_modules.split(",") if m.strip()]:
        raise ImageError("--jlink-modules names no module")
    if args.target != "linux" and args.jmods is None:
        raise ImageError("--jlink-modules for a Windows image needs the modules of a Windows JDK: give --jmods "
                         "with its jmods folder (of the version of the installed jlink), or give --runtime with a "
                         "Windows Java runtime")
    if args.jmods is not None:
        jmods = pathlib.Path(args.jmods)
        if not (jmods / "java.base.jmod").is_file():
            raise ImageError(f"--jmods {jmods} holds no java.base.jmod; give the jmods folder of a JDK")
    for option in args.jlink_option:
        check_value("the jlink option", option)
        if option.split("=", 1)[0] in OWN_JLINK_OPTIONS:
            raise ImageError(f"--jlink-option {option}: make-image gives jlink {option.split('=', 1)[0]} itself; "
                             "use --jlink-modules for the modules and --output for the image")


def check_request(args):
    if args.target not in TARGETS:
        raise ImageError(f"unknown target {args.target!r}; use one of: " + ", ".join(TARGETS))
    check_name(args.target, args.name)
    mains = [opt for opt, value in (("--main-jar", args.main_jar), ("--main-class", args.main_class),
                                    ("--main-module", args.main_module)) if value is not None]
    if not mains:
        raise ImageError("nothing to start: give one of --main-jar, --main-class or --main-module")
    if len(mains) > 1:
        raise ImageError("give only one of --main-jar, --main-class, --main-module (got " + ", ".join(mains) + ")")
    for what, value in (("the main class", args.main_class), ("the main module", args.main_module)):
        if value is not None and (not value or not check_value(what, value).strip()):
            raise ImageError(f"{what} is empty")
    if args.package is not None:
        check_package(args.package)
        if TARGETS[args.target][0]:
            # It names a folder in %LOCALAPPDATA% and %APPDATA%.
            check_windows_file_name("the package name", args.package)
    if args.splash is not None and not pathlib.Path(args.splash).is_file():
        raise ImageError(f"splash image not found: {args.splash}")
    if args.runtime is not None:
        check_runtime(args.target, pathlib.Path(args.runtime), args.splash is not None)
    check_jlink_request(args)
    for what, values in (("the class path entry", args.class_path), ("the module path entry", args.module_path),
                         ("the JVM option", args.java_option), ("the argument", args.argument)):
        for value in values:
            check_value(what, value)
    check_variant_options(args)
    args.identity = check_identity(args)
    inputs = collect_inputs(args)
    launcher = pathlib.Path(args.launcher) if args.launcher else default_launcher(args.target, args.ansi,
                                                                                  args.console)
    check_launcher(args.target, launcher)
    check_launcher_variant(args, launcher)
    return launcher, inputs
