"""The application's inputs and the checks that it can start.

What the launcher or the JVM would find out only when the user starts the image:
a main class, manifest or module that is not there, a module that the runtime
lacks. Each check reads the files themselves; what cannot be read before the
image is complete becomes a note."""

import pathlib
import posixpath
import re
import urllib.parse

from .common import ImageError, TARGETS, check_copyable, check_windows_file_name, did_you_mean, is_absolute_for
from .config import check_value
from .jars import (REQUIRES_STATIC_PHASE, class_file_name, holds_entry, manifest_attributes, modules_in_directory,
                   modules_of_entry, zip_names)


def java_feature(args):
    """The feature version (17) of the image's Java runtime, or None when it is not known yet."""
    return getattr(args, "java_feature", None)


def collect_inputs(args):
    """The files and directories to copy into app/, in order, keyed by their name there."""
    inputs = {}
    for item in args.jar:
        path = pathlib.Path(item)
        if not path.exists():
            raise ImageError(f"JAR or module not found: {item}")
        add_input(inputs, path)
    if args.main_jar is not None:
        check_value("the main JAR", args.main_jar)
        path = pathlib.Path(args.main_jar)
        if args.main_jar not in inputs:
            if not path.is_file():
                raise ImageError(f"main JAR not found: {args.main_jar} (neither a file nor the name of a --jar)")
            if path.name not in inputs or inputs[path.name].resolve() != path.resolve():
                add_input(inputs, path)
    if args.splash is not None:
        name = check_value("the splash file name", pathlib.Path(args.splash).name)
        if name in inputs:
            raise ImageError(f"the splash image {name!r} has the name of a JAR or module")
    if TARGETS[args.target][0]:
        for name in list(inputs) + ([pathlib.Path(args.splash).name] if args.splash is not None else []):
            check_windows_file_name("the file name", name)
    return inputs


def add_input(inputs, path):
    check_copyable("the input", path)
    name = path.resolve().name if path.name in ("", ".", "..") else path.name
    check_value("the file name", name)
    if name in inputs:
        raise ImageError(f"two inputs have the same file name {name!r} ({inputs[name]} and {path})")
    inputs[name] = path


# Namespaces of the Java runtime's own classes: a main class there that the application does not bring
# may be the runtime's, whose classes are not looked into.
RUNTIME_CLASS_PREFIXES = ("java.", "javax.", "jdk.", "sun.", "com.sun.")


def image_entry(target, entry, inputs):
    """The host path of a path entry relative to the application directory: None when it lies outside
    the image or is not in it, "" for the application directory itself."""
    if is_absolute_for(target, entry) or "*" in entry:
        return None
    parts = [p for p in re.split(r"[\\/]" if TARGETS[target][1] == "\\" else "/", entry) if p not in ("", ".")]
    if ".." in parts:
        return None
    if not parts:
        return ""
    match = [name for name in inputs
             if name == parts[0] or (TARGETS[target][0] and name.lower() == parts[0].lower())]
    if not match:
        return None
    path = inputs[match[0]].joinpath(*parts[1:])
    return path if path.exists() else None


def application_modules(args, inputs):
    """The modules of the application's module path, first ones first, and the entries that are not in the
    image (so not checked)."""
    modules, unchecked = {}, []
    for entry in args.module_path or [""]:
        path = image_entry(args.target, entry, inputs)
        if path is None:
            unchecked.append(entry)
            continue
        found = modules_in_directory(inputs.items()) if path == "" else modules_of_entry(path)
        for module in found:
            modules.setdefault(module.name, module)
    return modules, unchecked


def copied_modules(args, inputs):
    """Every module that the image's JARs and directories give, for jlink: those of the module path and
    those given with --jar."""
    modules, _ = application_modules(args, inputs)
    for module in modules_in_directory(inputs.items()):
        modules.setdefault(module.name, module)
    return modules


def default_class_path(inputs):
    """The class path of a main-class application without --class-path: every copied JAR file."""
    return [name for name, path in inputs.items() if path.is_file() and name.lower().endswith(".jar")]


def find_class(target, class_name, entries, inputs, feature=None):
    """Where CLASS_NAME is among the class path ENTRIES: (entry that holds it or None, entries not checked)."""
    unchecked = []
    for entry in entries:
        path = image_entry(target, entry, inputs)
        if path is None:
            unchecked.append(entry)
        elif path == "":
            if image_entry(target, class_file_name(class_name), inputs):
                return entry, unchecked
        elif holds_entry(path, class_file_name(class_name), feature):
            return entry, unchecked
    return None, unchecked


def not_found_text(class_name, entries):
    looked = ", ".join(entries) if entries else "no entries"
    return f"the main class {class_name} is not there (looked for {class_file_name(class_name)} in: {looked})"


def where_else(class_name, inputs, feature=None):
    holders = [name for name, path in inputs.items() if holds_entry(path, class_file_name(class_name), feature)]
    return f"; it is in {', '.join(holders)}, which the class path leaves out" if holders else ""


def check_main_class(args, inputs):
    """Refuses a main class that is not on the class path; notes when some entries are not in the image."""
    name = args.main_class.replace("/", ".")
    entries = args.class_path or default_class_path(inputs)
    found, unchecked = find_class(args.target, name, entries, inputs, java_feature(args))
    if found is not None or in_added_module(args, inputs, name):
        return []
    if name.startswith(RUNTIME_CLASS_PREFIXES):
        return [f"not checked: the main class {name}, not in the application, may be one of the Java runtime's"]
    if unchecked:
        return [f"not checked: the main class {name} is in none of the image's class path entries; the entries "
                + ", ".join(unchecked) + " lie outside the image or are not in it yet"]
    raise ImageError(not_found_text(name, entries) + where_else(name, inputs, java_feature(args))
                     + did_you_mean(name, class_names(inputs.values())))


def class_names(paths):
    """The classes of the JAR files and class directories PATHS, as names (hello.Main), for "did you mean"."""
    names = set()
    for path in paths:
        if path.is_dir():
            entries = [str(p.relative_to(path)).replace("\\", "/") for p in path.rglob("*.class")]
        else:
            entries = zip_names(path) or ()
        names |= {e[:-6].replace("/", ".") for e in entries
                  if e.endswith(".class") and not e.startswith("META-INF/") and "module-info" not in e}
    return names


def in_added_module(args, inputs, class_name):
    """Whether CLASS_NAME is in a module of the module path that a JVM option adds to the boot layer
    (--add-modules), where the class path's loader finds it as well."""
    if not any(option.startswith("--add-modules") for option in args.java_option):
        return False
    modules, _ = application_modules(args, inputs)
    return any(holds_entry(module.path, class_file_name(class_name), java_feature(args)) for module in modules.values())


def main_jar_path(args, inputs):
    return inputs[args.main_jar if args.main_jar in inputs else pathlib.Path(args.main_jar).name]


def check_main_jar(args, inputs):
    """Refuses a main JAR that is no JAR, has no Main-Class, or whose Main-Class is not in it."""
    path = main_jar_path(args, inputs)
    if path.is_dir() or zip_names(path) is None:
        raise ImageError(f"the main JAR {path} is not a JAR file (a ZIP archive)")
    attributes = manifest_attributes(path)
    name = attributes.get("main-class")
    if not name:
        raise ImageError(f"the main JAR {path} has no Main-Class in its manifest (META-INF/MANIFEST.MF), so Java "
                         "cannot start it; build it with one (jar --create --main-class ...), or give --main-class "
                         "instead of --main-jar")
    name = name.replace("/", ".")
    if holds_entry(path, class_file_name(name), java_feature(args)):
        return []
    # Java -jar takes its class path from the manifest alone: URLs relative to the JAR's directory.
    entries = [urllib.parse.unquote(u) for u in attributes.get("class-path", "").split()]
    found, unchecked = find_class("linux", name, [e for e in entries if ":" not in e], inputs, java_feature(args))
    unchecked += [e for e in entries if ":" in e]
    if found is not None:
        return []
    if name.startswith(RUNTIME_CLASS_PREFIXES):
        return [f"not checked: the Main-Class {name} of {path.name}, not in the application, may be one of the "
                "Java runtime's"]
    if unchecked:
        return [f"not checked: the Main-Class {name} of {path.name} is not in it; its Class-Path entries "
                + ", ".join(unchecked) + " lie outside the image or are not in it yet"]
    raise ImageError(f"the main JAR {path} names Main-Class {name}, which is in neither it nor its Class-Path "
                     f"(looked for {class_file_name(name)})" + did_you_mean(name, class_names(inputs.values()))
                     + "; rebuild the JAR with the right --main-class, or give --main-class with --jar instead")


def check_main_module(args, inputs):
    """Refuses a main module without its main class; returns the modules that the runtime must hold
    ((module, why) pairs) and the notes."""
    name, _, class_name = args.main_module.partition("/")
    modules, unchecked = application_modules(args, inputs)
    notes = [f"not checked: the module path entries {', '.join(unchecked)}, which lie outside the image or "
             "are not in it yet"] if unchecked else []
    module = modules.get(name)
    if module is None:
        return [(name, "the main module, which is not among the application's modules")], notes
    main_class = class_name.replace("/", ".") or module.main_class
    if not main_class:
        where = "its module-info.class has no ModuleMainClass" if module.explicit else \
            "it is an automatic module and its manifest has no Main-Class"
        raise ImageError(f"the main module {name} ({module.path}) names no main class: {where}; "
                         f"give --main-module {name}/CLASS")
    if not holds_entry(module.path, class_file_name(main_class), java_feature(args)):
        raise ImageError(f"the main class {main_class} is not in the main module {name} ({module.path}; "
                         f"looked for {class_file_name(main_class)})" + did_you_mean(main_class,
                                                                                   class_names([module.path])))
    return required_from_runtime(module, modules), notes


def required_from_runtime(main, modules):
    """The modules that the main module needs, directly or through the application's modules, and that the
    application does not give: (module, why) pairs."""
    needs, seen, pending = [], {main.name}, [main]
    while pending:
        module = pending.pop(0)
        for required, flags in module.requires:
            # Every runtime holds java.base.
            if required in seen or required == "java.base" or flags & REQUIRES_STATIC_PHASE:
                continue
            seen.add(required)
            if required in modules:
                pending.append(modules[required])
            else:
                needs.append((required, f"required by {module.name}"))
    return needs


# A URL with a scheme (file:, http:) or a drive letter (C:) in a Class-Path entry.
URL_SCHEME = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*:")


def copied_jar_files(inputs):
    """The JAR files among the inputs; a file that is no ZIP archive is the main JAR check's to refuse."""
    return [(name, path) for name, path in inputs.items()
            if path.is_file() and name.lower().endswith(".jar") and zip_names(path) is not None]


def check_class_path_attributes(args, inputs):
    """Refuses a copied JAR whose manifest's Class-Path names what the image will not hold: Java puts those
    entries on the class path, relative to the JAR's folder (app/), and a start finds nothing where an entry
    names a path of the build machine or a JAR that was left out."""
    for name, path in copied_jar_files(inputs):
        for entry in manifest_attributes(path).get("class-path", "").split():
            decoded = urllib.parse.unquote(entry)
            if decoded.startswith("/") or URL_SCHEME.match(decoded):
                raise ImageError(f"the JAR {name} names {entry} in its manifest's Class-Path: an absolute path or URL, "
                                 "which the image does not hold and the user's machine may not have; give that JAR "
                                 "with --jar and rebuild " + name + " with a Class-Path relative to it (Class-Path: "
                                 + posixpath.basename(decoded.rstrip("/")) + "), or without one when you give "
                                 "--main-class")
            if image_entry("linux", decoded, inputs) is None:
                raise ImageError(f"the JAR {name} names {entry} in its manifest's Class-Path, which is not in the "
                                 f"image (app/{decoded}); give it with --jar"
                                 + (" (a folder " + decoded.split("/")[0] + " that holds it)" if "/" in
                                    decoded.strip("/") else "") + ", or rebuild " + name + " without that entry")


def runtime_needs(args, inputs):
    """The modules that the runtime must hold ((module, why) pairs), and the notes of the checks so far."""
    needs, notes = [], []
    if args.main_module is not None:
        needs, notes = check_main_module(args, inputs)
    elif args.main_class is not None:
        check_class_path_attributes(args, inputs)
        notes = check_main_class(args, inputs)
    else:
        check_class_path_attributes(args, inputs)
        notes = check_main_jar(args, inputs)
    if args.splash is not None and "java.desktop" not in [m for m, _ in needs]:
        needs.append(("java.desktop", "the splash screen needs it"))
    return needs, notes
