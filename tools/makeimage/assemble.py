"""Assembling the image beside its output and moving it into place."""

import contextlib
import os
import pathlib
import shutil
import sys
import tempfile

from .common import ImageError, TARGETS
from .config import appdir_value, config_text, escape_value, value_warnings
from .application import default_class_path
from .java_runtime import check_runnable, link_runtime
from .identity import write_identity
from .request import check_request
from .launcher_exe import ansi_warnings
from .stamp import STAMP_NAME, read_stamp, stamp_text


# The names shown of what a folder holds when it is refused.
SHOWN_ENTRIES = 5


def check_output(output, replace, sources):
    """Refuses an output that make-image may not write: one whose replacement would delete what make-image
    did not make, or take an input or the current directory away. Returns the folder to replace (the
    directory itself when OUTPUT is a symbolic link to one), or None when there is none."""
    target = pathlib.Path(os.path.realpath(output))
    for source in sources:
        source = pathlib.Path(os.path.realpath(source))
        if target == source or target in source.parents:
            raise ImageError(f"the output {output} holds {source}, which is to be copied into the image; "
                             "give an --output outside the inputs")
        if source.is_dir() and source in target.parents:
            raise ImageError(f"the output {output} lies inside {source}, which is to be copied into the image")
    current = pathlib.Path(os.path.realpath(os.getcwd()))
    if target == current or target in current.parents:
        raise ImageError(f"the output {output} is the current directory or holds it; give an --output beside "
                         "or below it (for example --output out/" + (output.name or "image") + ")")
    if not os.path.lexists(output):
        return None
    if not target.is_dir():
        raise ImageError(f"the output {output} exists and is not a directory; give another --output, or move it "
                         "away yourself")
    entries = sorted(p.name for p in target.iterdir())
    if not entries:
        return target
    facts = read_stamp(target)
    if facts is None:
        raise ImageError(f"the output directory {output} is not an image that make-image made (it has no "
                         f"{STAMP_NAME}) and holds {len(entries)} entries: {shown_entries(entries)}; make-image "
                         "replaces only its own images and empty folders, so give another --output, or empty it "
                         "yourself")
    foreign = foreign_entries(target, facts)
    if foreign:
        raise ImageError(f"the output directory {output} has a {STAMP_NAME} but holds what make-image does not "
                         f"write there, {len(foreign)} entries: {shown_entries(foreign)}; move them out of it, or "
                         "give another --output")
    if not replace:
        raise ImageError(f"the output directory {output} holds an image that make-image made; give --replace to "
                         "replace it")
    return target


def shown_entries(entries):
    return ", ".join(entries[:SHOWN_ENTRIES]) + (f" and {len(entries) - SHOWN_ENTRIES} more"
                                                 if len(entries) > SHOWN_ENTRIES else "")


def foreign_entries(root, facts):
    """The entries of ROOT, a folder with a stamp, that are not what make-image writes into an image's root: the
    stamp, the launcher that it names, and the folders app and runtime. A stamp alone does not make a folder one
    to delete whole: what else it holds stays the user's."""
    own = {STAMP_NAME: os.path.isfile, facts.get("launcher"): os.path.isfile,
           "app": os.path.isdir, "runtime": os.path.isdir}
    return sorted(p.name for p in root.iterdir()
                  if p.name not in own or p.is_symlink() or not own[p.name](p))


def missing_parents(output):
    """The parent folders of OUTPUT that do not exist yet, outermost first."""
    missing = []
    parent = output.parent
    while not os.path.lexists(parent):
        missing.append(parent)
        parent = parent.parent
    if not parent.is_dir():
        raise ImageError(f"the output {output} cannot be made: {parent} is not a directory")
    return list(reversed(missing))


def application_entries(args, inputs):
    target = args.target
    entries = []
    if args.main_jar is not None:
        name = args.main_jar if args.main_jar in inputs else pathlib.Path(args.main_jar).name
        entries.append(("app.mainjar", appdir_value(target, name)))
    class_path = args.class_path
    if args.main_class is not None and not class_path:
        class_path = default_class_path(inputs)
    entries += [("app.classpath", appdir_value(target, entry)) for entry in class_path]
    module_path = [appdir_value(target, entry) for entry in args.module_path]
    if args.main_module is not None and not module_path:
        module_path = ["$APPDIR"]
    entries += [("app.modulepath", value) for value in module_path]
    if args.main_class is not None:
        entries.append(("app.mainclass", escape_value(args.main_class)))
    if args.main_module is not None:
        entries.append(("app.mainmodule", escape_value(args.main_module)))
    if args.splash is not None:
        entries.append(("app.splash", appdir_value(target, pathlib.Path(args.splash).name)))
    if args.no_restart:
        entries.append(("win.norestart", "true"))
    return entries


def copy_input(source, destination):
    if source.is_dir():
        shutil.copytree(source, destination, symlinks=True)
    else:
        shutil.copy2(source, destination)


def build_image(args, launcher, inputs, root):
    suffix = TARGETS[args.target][0]
    if suffix:
        write_identity(args.identity, launcher, root / (args.name + suffix))
    else:
        shutil.copy2(launcher, root / (args.name + suffix))
    (root / (args.name + suffix)).chmod(0o777 & ~current_umask())
    app = root / "app"
    app.mkdir()
    for name, source in inputs.items():
        copy_input(source, app / name)
    if args.splash is not None:
        shutil.copy2(args.splash, app / pathlib.Path(args.splash).name)
    # JVM options and arguments are configuration values as given: their macros ($APPDIR, ${VAR}) and
    # escapes (\\$ for a dollar, \\\\ for a backslash before one) are the launcher's to expand.
    text = config_text(application_entries(args, inputs), list(args.java_option), list(args.argument))
    (app / (args.name + ".cfg")).write_bytes(text.encode("utf-8"))
    if args.package is not None:
        (app / ".package").write_bytes((args.package + "\n").encode("utf-8"))
    if args.identity["icon_file"] is not None:
        shutil.copyfile(args.icon, root / args.identity["icon_file"])
    if args.runtime is not None:
        shutil.copytree(args.runtime, root / "runtime", symlinks=True)
    elif args.jlink_modules is not None:
        link_runtime(args, launcher, inputs, root / "runtime")
    write_stamp(args, root)


def write_stamp(args, root):
    facts = dict(args.identity["facts"], name=args.name, target=args.target,
                 launcher=args.name + TARGETS[args.target][0], icon=args.identity["icon_file"] or "")
    (root / STAMP_NAME).write_bytes(stamp_text(facts).encode("utf-8"))


def move_into_place(staging, output, replaced):
    """Renames the finished image to OUTPUT; REPLACED, the folder that was there, goes only once the new
    image is in its place. A symbolic link OUTPUT stays and names the new image."""
    if replaced is None:
        os.rename(staging, output)
        return
    if not any(replaced.iterdir()):
        replaced.rmdir()
        os.rename(staging, replaced)
        return
    old = pathlib.Path(tempfile.mkdtemp(prefix=f".{replaced.name}.old-", dir=replaced.parent))
    old.rmdir()
    os.rename(replaced, old)
    try:
        os.rename(staging, replaced)
    except BaseException:
        os.rename(old, replaced)
        raise
    shutil.rmtree(old, ignore_errors=True)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def make_image(args):
    launcher, inputs = check_request(args)
    notes = check_runnable(args, launcher, inputs)
    warnings = ansi_warnings(args, inputs)
    warnings += [w for v in args.java_option for w in value_warnings("the JVM option", v)]
    warnings += [w for v in args.argument for w in value_warnings("the argument", v)]
    output = pathlib.Path(os.path.abspath(args.output))
    sources = list(inputs.values()) + [pathlib.Path(p) for p in (args.runtime, args.splash, args.icon, launcher)
                                       if p is not None]
    replaced = check_output(output, args.replace, sources)
    made = missing_parents(output)
    for parent in made:
        parent.mkdir()
    # Beside the folder that it replaces, so that the final rename stays on its file system.
    beside = (replaced or output).parent
    try:
        staging = pathlib.Path(tempfile.mkdtemp(prefix=f".{output.name}.tmp-", dir=beside))
        try:
            staging.chmod(0o777 & ~current_umask())
            build_image(args, launcher, inputs, staging)
            move_into_place(staging, output, replaced)
        except BaseException:
            shutil.rmtree(staging, ignore_errors=True)
            raise
    except BaseException:
        for parent in reversed(made):
            with contextlib.suppress(OSError):
                parent.rmdir()
        raise
    for warning in warnings:
        print(f"make-image: warning: {warning}", file=sys.stderr)
    for note in notes:
        print(f"make-image: note: {note}", file=sys.stderr)
    return output
