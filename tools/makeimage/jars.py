"""Reading JAR files, class directories and modules: manifests, entries and module-info.class."""

import functools
import re
import zipfile
import zlib

from .common import ImageError
from .manifest import ManifestError, main_attributes


# Flag of a module-info "requires static": needed at compile time only.
REQUIRES_STATIC_PHASE = 0x0040


@functools.lru_cache(maxsize=None)
def zip_names(path):
    """The entry names of a JAR (ZIP) file, or None when it is not one. Each file is read once: the checks
    look into the same JAR files several times."""
    try:
        with zipfile.ZipFile(path) as archive:
            return set(archive.namelist())
    except (zipfile.BadZipFile, OSError, ValueError):
        return None


# The most that make-image inflates of one entry (a manifest, a module-info.class): far more than any
# real one holds, and little enough that an archive made to inflate to gigabytes is refused in time.
MAX_ENTRY_SIZE = 8 * 1024 * 1024


def read_zip_entry(path, name):
    """The bytes of NAME in a JAR file, or None when there is no such entry."""
    with zipfile.ZipFile(path) as archive:
        entry = next((n for n in archive.namelist() if n == name), None)
        if entry is None and name.upper() == "META-INF/MANIFEST.MF":
            # Java finds the manifest whatever the letter case of its name.
            entry = next((n for n in archive.namelist() if n.upper() == name.upper()), None)
        if entry is None:
            return None
        with archive.open(entry) as stream:
            data = stream.read(MAX_ENTRY_SIZE + 1)
        if len(data) > MAX_ENTRY_SIZE:
            raise ImageError(f"{entry} in {path} inflates to more than {MAX_ENTRY_SIZE // (1024 * 1024)} MB, far more "
                             "than a JAR needs there; rebuild the JAR")
        return data


def manifest_attributes(path):
    """The main attributes of a JAR file's manifest as Java reads them, keyed by lower-case name, with their
    values trimmed; refuses a manifest that Java cannot read."""
    return {key: value.strip() for key, value in raw_manifest_attributes(path).items()}


@functools.lru_cache(maxsize=None)
def raw_manifest_attributes(path):
    try:
        data = read_zip_entry(path, "META-INF/MANIFEST.MF")
    except (zipfile.BadZipFile, OSError, ValueError, EOFError, zlib.error) as error:
        raise ImageError(f"cannot read the manifest of {path}: {error}") from None
    if data is None:
        return {}
    try:
        attributes = main_attributes(data)
    except ManifestError as error:
        raise ImageError(f"Java cannot read the manifest (META-INF/MANIFEST.MF) of {path}: {error}; rebuild the "
                         "JAR with jar --create (--main-class ...) or fix the manifest") from None
    return attributes


def is_multi_release(path):
    """Whether Java reads the versioned entries of JAR file PATH: its manifest says "Multi-Release: true",
    the value exactly "true" in any letter case."""
    return raw_manifest_attributes(path).get("multi-release", "").lower() == "true"


def holds_entry(path, entry, feature=None):
    """Whether a JAR file or a class directory holds ENTRY (a path with "/") for a Java runtime of version
    FEATURE (17; None when not known): in a multi-release JAR also as an entry of META-INF/versions/N, for
    9 <= N <= FEATURE."""
    if path.is_dir():
        return path.joinpath(*entry.split("/")).is_file()
    names = zip_names(path) or set()
    if entry in names:
        return True
    if not is_multi_release(path):
        return False
    for name in names:
        parts = name.split("/", 3)
        if len(parts) == 4 and parts[:2] == ["META-INF", "versions"] and parts[3] == entry and parts[2].isdigit() \
                and 9 <= int(parts[2]) <= (feature or int(parts[2])):
            return True
    return False


def class_file_name(class_name):
    return class_name.replace(".", "/") + ".class"


class ModuleInfo:
    """What the JVM reads of one module on the module path."""

    def __init__(self, name, path, explicit, main_class=None, requires=()):
        self.name, self.path, self.explicit = name, path, explicit
        self.main_class, self.requires = main_class, list(requires)


def parse_module_info(data):
    """(name, main class or None, [(required module, flags)]) of a module-info.class."""
    constants, position = read_constant_pool(data)
    position += 6  # access flags, this class, super class
    interfaces = int.from_bytes(data[position:position + 2], "big")
    position += 2 + 2 * interfaces
    for _ in range(2):  # fields, then methods: a module-info has none, but skip them all the same
        count = int.from_bytes(data[position:position + 2], "big")
        position += 2
        for _ in range(count):
            position = skip_attributes(data, position + 6)
    name, main_class, requires = None, None, []
    count = int.from_bytes(data[position:position + 2], "big")
    position += 2
    for _ in range(count):
        attribute = constants[int.from_bytes(data[position:position + 2], "big")][1]
        length = int.from_bytes(data[position + 2:position + 6], "big")
        body = data[position + 6:position + 6 + length]
        position += 6 + length
        if attribute == "Module":
            name = constants[constants[int.from_bytes(body[0:2], "big")][1]][1]
            for i in range(int.from_bytes(body[6:8], "big")):
                entry = body[8 + 6 * i:14 + 6 * i]
                required = constants[constants[int.from_bytes(entry[0:2], "big")][1]][1]
                requires.append((required, int.from_bytes(entry[2:4], "big")))
        elif attribute == "ModuleMainClass":
            main_class = constants[constants[int.from_bytes(body[0:2], "big")][1]][1].replace("/", ".")
    if name is None:
        raise ValueError("no Module attribute")
    return name, main_class, requires


# Sizes of the constant pool entries after their tag byte (1, UTF-8 text, carries its own length).
CONSTANT_SIZES = {3: 4, 4: 4, 5: 8, 6: 8, 7: 2, 8: 2, 9: 4, 10: 4, 11: 4, 12: 4, 15: 3, 16: 2, 17: 4, 18: 4,
                  19: 2, 20: 2}


def read_constant_pool(data):
    """The constant pool of a class file as {index: (tag, value)} and the position after it.

    The value of a text (tag 1) is the text, of a class, module or package (7, 19, 20) the index
    of its name; other entries are only skipped."""
    if data[:4] != b"\xca\xfe\xba\xbe":
        raise ValueError("not a class file")
    count = int.from_bytes(data[8:10], "big")
    constants, position, index = {}, 10, 1
    while index < count:
        tag = data[position]
        if tag == 1:
            length = int.from_bytes(data[position + 1:position + 3], "big")
            constants[index] = (1, data[position + 3:position + 3 + length].decode("utf-8", errors="replace"))
            position += 3 + length
        elif tag in CONSTANT_SIZES:
            size = CONSTANT_SIZES[tag]
            constants[index] = (tag, int.from_bytes(data[position + 1:position + 1 + size], "big"))
            position += 1 + size
        else:
            raise ValueError(f"unknown constant pool tag {tag}")
        index += 2 if tag in (5, 6) else 1
    return constants, position


def skip_attributes(data, position):
    count = int.from_bytes(data[position:position + 2], "big")
    position += 2
    for _ in range(count):
        position += 6 + int.from_bytes(data[position + 2:position + 6], "big")
    return position


def automatic_module_name(path, attributes):
    """The name that the JVM gives a JAR without module-info.class on the module path."""
    if attributes.get("automatic-module-name"):
        return attributes["automatic-module-name"]
    stem = path.name[:-4] if path.name.lower().endswith(".jar") else path.name
    version = re.search(r"-\d+(\.|$)", stem)
    if version:
        stem = stem[:version.start()]
    return re.sub(r"\.+", ".", re.sub(r"[^A-Za-z0-9]", ".", stem)).strip(".")


def read_module(path):
    """The module of a JAR file or exploded module directory, or None when PATH is neither."""
    try:
        if path.is_dir():
            descriptor = path / "module-info.class"
            if not descriptor.is_file():
                return None
            return explicit_module(descriptor.read_bytes(), path)
        if zip_names(path) is None:
            return None
        data = read_zip_entry(path, "module-info.class")
        if data is not None:
            return explicit_module(data, path)
        attributes = manifest_attributes(path)
        return ModuleInfo(automatic_module_name(path, attributes), path, False, attributes.get("main-class"))
    except (ValueError, IndexError, KeyError, TypeError, AttributeError, OSError) as error:
        raise ImageError(f"cannot read the module {path}: {error}") from None


def explicit_module(module_info, path):
    name, main_class, requires = parse_module_info(module_info)
    return ModuleInfo(name, path, True, main_class, requires)


def modules_in_directory(entries):
    """The modules of a module path directory, given its entries as (name, path) pairs."""
    found = []
    for name, path in sorted(entries):
        if path.is_dir() or name.lower().endswith(".jar"):
            module = read_module(path)
            if module is not None:
                found.append(module)
    return found


def modules_of_entry(path):
    """The modules that one module path entry gives: a JAR, an exploded module, or a directory of them."""
    if path.is_file():
        module = read_module(path)
        return [module] if module is not None else []
    if (path / "module-info.class").is_file():
        return [read_module(path)]
    return modules_in_directory((p.name, p) for p in path.iterdir())
