"""Assembling the image beside its output and moving it into place."""

import os
import pathlib
import shutil
import sys
import tempfile

from .common import ImageError, TARGETS
from .config import appdir_value, config_text, escape_value
from .application import default_class_path
from .java_runtime import check_runnable, link_runtime
from .identity import write_identity
from .request import check_request


def check_output(output, replace, sources):
    for source in sources:
        source = source.resolve()
        if source.is_dir() and (output.resolve() == source or source in output.resolve().parents):
            raise ImageError(f"the output {output} lies inside {source}, which is to be copied into the image")
    if os.path.lexists(output) and not output.is_dir():
        raise ImageError(f"the output {output} exists and is not a directory")
    if output.is_dir() and any(output.iterdir()) and not replace:
        raise ImageError(f"the output directory {output} exists and is not empty (give --replace to replace it)")
    if not output.parent.is_dir():
        raise ImageError(f"the parent directory of the output does not exist: {output.parent}")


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
    if args.identity is not None:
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
    text = config_text(application_entries(args, inputs), [escape_value(v) for v in args.java_option],
                       [escape_value(v) for v in args.argument])
    (app / (args.name + ".cfg")).write_bytes(text.encode("utf-8"))
    if args.package is not None:
        (app / ".package").write_bytes((args.package + "\n").encode("utf-8"))
    if args.runtime is not None:
        shutil.copytree(args.runtime, root / "runtime", symlinks=True)
    elif args.jlink_modules is not None:
        link_runtime(args, launcher, inputs, root / "runtime")


def move_into_place(staging, output):
    """Renames the finished image to OUTPUT, replacing what was there only once the new one is in place."""
    if not output.is_dir():
        os.rename(staging, output)
        return
    if not any(output.iterdir()):
        output.rmdir()
        os.rename(staging, output)
        return
    old = pathlib.Path(tempfile.mkdtemp(prefix=f".{output.name}.old-", dir=output.parent))
    old.rmdir()
    os.rename(output, old)
    try:
        os.rename(staging, output)
    except BaseException:
        os.rename(old, output)
        raise
    shutil.rmtree(old, ignore_errors=True)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def make_image(args):
    launcher, inputs = check_request(args)
    notes = check_runnable(args, launcher, inputs)
    output = pathlib.Path(os.path.abspath(args.output))
    sources = list(inputs.values()) + ([pathlib.Path(args.runtime)] if args.runtime is not None else [])
    check_output(output, args.replace, sources)
    staging = pathlib.Path(tempfile.mkdtemp(prefix=f".{output.name}.tmp-", dir=output.parent))
    try:
        staging.chmod(0o777 & ~current_umask())
        build_image(args, launcher, inputs, staging)
        move_into_place(staging, output)
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise
    for note in notes:
        print(f"make-image: note: {note}", file=sys.stderr)
    return output
