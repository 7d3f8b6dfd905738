"""The command line of make-image."""

import argparse
import sys

from .common import ImageError, TARGETS
from .assemble import make_image
from .command import ArgumentParser, run_tool


EPILOG = """\
examples:
  make-image --name Hello --target linux --jar build/demo/hello.jar \\
      --main-jar hello.jar --jlink-modules java.base --output build/demo/linux
  make-image --name Hello --target windows-arm64 --jar hello.jar --jar lib.jar \\
      --main-class hello.Main --runtime build/windows-runtime --output out/Hello
  make-image --name Hello --target windows-arm64 --jar hello.jar --main-jar hello.jar \\
      --icon hello.ico --app-version 2.1 --vendor "Example Ltd" \\
      --runtime build/windows-runtime --output out/Hello
  make-image --name hello-cli --target windows-arm64 --console --jar cli.jar \\
      --main-class cli.Main --output out/hello-cli

Class path and module path entries are relative to the application directory
(written as $APPDIR/ENTRY) unless they are absolute. A main-class application
without --class-path gets every copied JAR on its class path; a main-module
application without --module-path gets the application directory.
Exit codes: 0 done, 1 refused or failed (the message says why).
"""


def parse_args(argv):
    parser = ArgumentParser(
        prog="make-image",
        allow_abbrev=False,
        description="Lay out the application image of a Java application around a tarvik launcher.",
        epilog=EPILOG,
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    # Every option as add_argument returns it, so that the value-taking ones are known.
    actions = []

    def add(group, *names, **settings):
        actions.append(group.add_argument(*names, **settings))

    add(parser, "--name", required=True, help="application name: the launcher's file name without .exe")
    add(parser, "--target", required=True, help="one of: " + ", ".join(TARGETS))
    add(parser, "--output", required=True, metavar="DIR", help="image root directory to create")
    add(parser, "--launcher", metavar="FILE",
        help="launcher executable to copy (default: build/<target>/bin/applauncher of this repository, "
             "else build/demo-<target>/bin/applauncher that make demo built, for linux; for "
             "Windows the variant that --ansi and --console select: "
             "applauncher-utf8.exe, applauncher.exe, applauncher-console-utf8.exe or "
             "applauncher-console.exe)")
    add(parser, "--utf8", action="store_true",
        help="Windows only, the default: use the UTF-8 variant of the launcher, which hands the Java "
             "application every character of its arguments and paths whatever the system's code page "
             "(Windows 10 version 1903 or later; see docs/configuration.md)")
    add(parser, "--ansi", action="store_true",
        help="Windows only: use the launcher that keeps the system's code page (applauncher.exe), "
             "for applications that need the machine's old code page as their native encoding")
    add(parser, "--console", action="store_true",
        help="Windows only: use the console variant of the launcher, for command-line applications: "
             "started from a console it is waited for and shows the application's output")
    identity = parser.add_argument_group(
        "the application's identity: written into a Windows executable, and kept in every image's stamp "
        "(.tarvik-image) for the installer step")
    add(identity, "--icon", metavar="FILE",
        help="the application's icon: a .ico file (any number of sizes) or a PNG image of at most "
             "256x256 pixels; kept in the image as app/.icon.ico or app/.icon.png, and on Windows "
             "the executable's icon (default: the launcher's icon)")
    add(identity, "--app-version", metavar="VERSION",
        help="the application's version: one to four numbers 0-65535 joined by '.', optionally "
             "followed by a label (1.7.14-SNAPSHOT); the numbers make the fixed file and product version "
             "(1.7.14.0), the whole text their strings (default: 1.0)")
    add(identity, "--product-name", metavar="TEXT",
        help="ProductName of the version block (default: the --name)")
    add(identity, "--vendor", metavar="TEXT", help="CompanyName of the version block")
    add(identity, "--description", metavar="TEXT",
        help="FileDescription of the version block, shown by Explorer and Task Manager "
             "(default: the --name)")
    add(identity, "--copyright", metavar="TEXT", help="LegalCopyright of the version block")
    add(parser, "--jar", action="append", default=[], metavar="PATH",
        help="JAR file or module (file or directory) to copy into app/; repeatable")
    main = parser.add_argument_group("what to start (exactly one)")
    add(main, "--main-jar", metavar="JAR",
        help="main JAR: the file name of a --jar, or a path to a JAR to copy as well")
    add(main, "--main-class", metavar="CLASS", help="main class, for example hello.Main")
    add(main, "--main-module", metavar="MODULE[/CLASS]", help="main module")
    add(parser, "--class-path", action="append", default=[], metavar="ENTRY",
        help="class path entry; repeatable, in order")
    add(parser, "--module-path", action="append", default=[], metavar="ENTRY",
        help="module path entry; repeatable, in order")
    add(parser, "--java-option", action="append", default=[], metavar="OPTION",
        help="JVM option, one per use (--java-option -Xmx512m); repeatable. Written into the "
             "configuration as given, so its macros reach the launcher: $APPDIR, $BINDIR, $ROOTDIR, ${VAR} or $VAR "
             "of the environment; \\$ is a literal dollar and \\\\ one backslash "
             "(see docs/configuration.md)")
    add(parser, "--argument", action="append", default=[], metavar="ARG",
        help="default application argument, one per use; used when the launcher gets none; repeatable; "
             "macros and escapes as for --java-option")
    add(parser, "--splash", metavar="IMAGE", help="splash image to copy into app/")
    add(parser, "--package", metavar="NAME",
        help="package name for the per-user configuration directories (writes app/.package)")
    add(parser, "--no-restart", action="store_true",
        help="start the JVM in the first launcher process (win.norestart=true). Then on "
             "Windows a Java runtime that fails to start, writing its reason to a standard "
             "error that a launcher started from Explorer or a shortcut does not have, "
             "shows nothing at all; on Linux the libraries in app/ are not on "
             "LD_LIBRARY_PATH when the process starts, so the dependencies of a JNI "
             "library there are not found")
    runtime = parser.add_mutually_exclusive_group()
    add(runtime, "--runtime", metavar="DIR", help="Java runtime image to copy into runtime/")
    add(runtime, "--jlink-modules", metavar="MODULES",
        help="make runtime/ with the installed JDK's jlink from these modules, the JDK's or the "
             "application's own (comma-separated, for example java.base,hello); for a Windows "
             "image give the Windows JDK's modules with --jmods")
    add(parser, "--jlink-option", action="append", default=[], metavar="OPTION",
        help="with --jlink-modules: an option for jlink, one per use (--jlink-option --compress=2); given, they "
             "replace make-image's own --strip-debug --no-header-files --no-man-pages")
    add(parser, "--jmods", metavar="DIR",
        help="with --jlink-modules: the jmods folder of a JDK for the target (a Windows JDK's for a Windows "
             "image), of the version of the jlink that runs (default: the installed JDK's own modules)")
    add(parser, "--replace", action="store_true",
        help="replace an image that make-image made before (it holds the stamp file .tarvik-image); a folder "
             "that holds anything else is never replaced")
    return parser.parse_args(join_option_values(actions, argv))


def join_option_values(actions, argv):
    """Joins each value-taking option with the word after it.

    A JVM option or an argument usually starts with "-" (--java-option -Xmx512m), which
    argparse would take for an option of its own; the word after such an option is
    always its value here.
    """
    takes_value = {s for a in actions if a.nargs is None and a.option_strings for s in a.option_strings}
    joined = []
    words = iter(argv)
    for word in words:
        if word in takes_value:
            value = next(words, None)
            joined.append(word if value is None else f"{word}={value}")
        else:
            joined.append(word)
    return joined


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    return run_tool("make-image", "the output is left as it was", ImageError, lambda: make_image(args),
                    lambda output: report(args, output))


def report(args, output):
    print(output)
    if args.runtime is None and args.jlink_modules is None:
        print(f"make-image: note: no runtime in the image; copy a Java runtime for {args.target} "
              f"into {output}{TARGETS[args.target][1]}runtime", file=sys.stderr)
