"""What the tests of make-image share: fixtures of launchers, runtimes and JAR files, and runs of the tool."""

import importlib.machinery
import importlib.util
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

import pe_fixture

REPO = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tools"))

from makeimage import binaries, common, launcher_exe  # noqa: E402

MAKE_IMAGE = REPO / "tools" / "make-image"
HELLO_SOURCES = REPO / "examples" / "hello" / "src"


# The Linux launcher that the end-to-end tests start; TARVIK_TEST_LAUNCHER points elsewhere.
LINUX_LAUNCHER = pathlib.Path(os.environ.get("TARVIK_TEST_LAUNCHER", REPO / "build" / "linux" / "bin" / "applauncher"))


def fake_launcher(directory, target, utf8=False, console=False):
    """A file with the executable header of TARGET, enough for make-image's format check; for
    Windows a small executable laid out like the launcher (pe_fixture), whose resources
    make-image can edit; with UTF8 its manifest holds the setting of the launcher's UTF-8
    variant, with CONSOLE it is a console program."""
    if target == "linux":
        content = HOST_ELF_HEADER
    else:
        content = pe_fixture.minimal_pe(common.PE_MACHINES[target], subsystem=3 if console else 2, utf8=utf8)
    path = pathlib.Path(directory) / (f"launcher-{target}" + ("-console" if console else "") + ("-utf8" if utf8 else ""))
    path.write_bytes(content)
    return path


def fake_runtime(directory, target):
    """A runtime with the headers of the Java launcher library and of the JVM that TARGET needs."""
    root = pathlib.Path(directory) / f"runtime-{target}"
    for name in (("lib/libjli.so", "lib/server/libjvm.so") if target == "linux" else
                 ("bin/jli.dll", "bin/server/jvm.dll")):
        library = root / name
        library.parent.mkdir(parents=True, exist_ok=True)
        library.write_bytes(HOST_ELF_HEADER if target == "linux" else pe_header(common.PE_MACHINES[target]))
    (root / "release").write_text('JAVA_VERSION="17"\n')
    return root


def host_elf_header():
    """The ELF header of this machine's programs (the Python interpreter's, or the shell's when the
    interpreter is started through a script), for launchers and runtimes that must match each other."""
    for program in (sys.executable, "/bin/sh"):
        with open(os.path.realpath(program), "rb") as file:
            header = file.read(64)
        if header.startswith(b"\x7fELF"):
            return header
    raise RuntimeError("found no ELF program to take this machine's ELF header from")


HOST_ELF_HEADER = host_elf_header()


def elf_header(elf_class=None, machine=None):
    """This machine's ELF header with another class (1: 32-bit, 2: 64-bit) or machine number."""
    header = bytearray(HOST_ELF_HEADER)
    if elf_class is not None:
        header[4] = elf_class
    if machine is not None:
        header[18:20] = machine.to_bytes(2, "little" if header[5] == 1 else "big")
    return bytes(header)


ELF_MACHINE_NAMES = binaries.ELF_MACHINE_NAMES


def host_elf_machine():
    return int.from_bytes(HOST_ELF_HEADER[18:20], "little" if HOST_ELF_HEADER[5] == 1 else "big")


def pe_header(machine):
    """The start of a PE file for MACHINE, its PE header at 0x80 as a linker puts it."""
    content = bytearray(0x100)
    content[0:2] = b"MZ"
    content[0x3C:0x40] = (0x80).to_bytes(4, "little")
    content[0x80:0x84] = b"PE\0\0"
    content[0x84:0x86] = machine.to_bytes(2, "little")
    return bytes(content)


# Any bytes stand for a class file: make-image reads only module-info.class.
CLASS_BYTES = b"\xca\xfe\xba\xbe" + bytes(20)


def write_jar(path, main_class="hello.Main", classes=("hello.Main",), manifest=None, entries=None):
    """A JAR file holding CLASSES, whose manifest names MAIN_CLASS (None: no Main-Class) or is MANIFEST
    (text); ENTRIES adds more {name: bytes}. The same arguments give the same bytes."""
    if manifest is None:
        manifest = "Manifest-Version: 1.0\r\n" + (f"Main-Class: {main_class}\r\n" if main_class else "") + "\r\n"
    content = {"META-INF/MANIFEST.MF": manifest.encode("utf-8")}
    content.update({c.replace(".", "/") + ".class": CLASS_BYTES for c in classes})
    content.update(entries or {})
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in content.items():
            archive.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data)
    return path


def module_info_class(name, requires=(), main_class=None):
    """A module-info.class of module NAME as javac writes it: requires java.base and REQUIRES (names, or
    (name, flags) pairs), and with MAIN_CLASS its ModuleMainClass attribute."""
    pool = []

    def constant(tag, payload):
        pool.append(bytes([tag]) + payload)
        return len(pool)

    def text(value):
        data = value.encode("utf-8")
        return constant(1, len(data).to_bytes(2, "big") + data)

    def u2(value):
        return value.to_bytes(2, "big")

    this_class = constant(7, u2(text("module-info")))
    module_attribute = text("Module")
    required = [("java.base", 0x8000)] + [r if isinstance(r, tuple) else (r, 0) for r in requires]
    body = u2(constant(19, u2(text(name)))) + u2(0) + u2(0) + u2(len(required))
    for module, flags in required:
        body += u2(constant(19, u2(text(module)))) + u2(flags) + u2(0)
    body += u2(0) * 4  # exports, opens, uses, provides
    attributes = [u2(module_attribute) + len(body).to_bytes(4, "big") + body]
    if main_class is not None:
        main_attribute = text("ModuleMainClass")
        main_index = constant(7, u2(text(main_class.replace(".", "/"))))
        attributes.append(u2(main_attribute) + (2).to_bytes(4, "big") + u2(main_index))
    return (b"\xca\xfe\xba\xbe" + u2(0) + u2(53) + u2(len(pool) + 1) + b"".join(pool)
            + u2(0x8000) + u2(this_class) + u2(0) + u2(0) + u2(0) + u2(0)
            + u2(len(attributes)) + b"".join(attributes))


def write_module_jar(path, name, requires=(), main_class=None, classes=("hello.Main",)):
    return write_jar(path, main_class=None, classes=classes,
                     entries={"module-info.class": module_info_class(name, requires, main_class)})


def run_make_image(*args):
    return subprocess.run([sys.executable, str(MAKE_IMAGE), *map(str, args)],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def load_check_pe_module():
    loader = importlib.machinery.SourceFileLoader("check_pe", str(REPO / "tests" / "inspection" / "check-pe.py"))
    spec = importlib.util.spec_from_loader("check_pe", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


check_pe = load_check_pe_module()


READOBJ = os.environ.get("TARVIK_TEST_READOBJ", "llvm-readobj-14")
# The sections that make-image's resource editing may rewrite or move; all others stay as they are.
EDITED_SECTIONS = {".rsrc", ".reloc", ".gnu_debuglink"}


class ExeReadBack:
    """A Windows executable as llvm-readobj reads it: exports, resources, version block, manifest."""

    def __init__(self, path):
        run = subprocess.run([READOBJ, "--file-headers", "--sections", "--coff-exports", "--coff-resources",
                              str(path)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            raise AssertionError(f"{READOBJ} cannot read {path}: {run.stderr}")
        self.pe = check_pe.PeFile(run.stdout)
        self.data = pathlib.Path(path).read_bytes()

    def version(self):
        """The fixed file and product versions and the string table of the version block."""
        (block,) = self.pe.resources_of_type(check_pe.RT_VERSION).values()
        (_, fixed, children), = list(check_pe.version_blocks(block))
        words = struct.unpack_from("<6I", fixed)
        dotted = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
        tables = {table[0]: {key: value.decode("utf-16-le").rstrip("\0") for key, value, _ in table[2]}
                  for block in children if block[0] == "StringFileInfo" for table in block[2]}
        return dotted(words[2], words[3]), dotted(words[4], words[5]), tables

    def manifest(self):
        (text,) = self.pe.resources_of_type(check_pe.RT_MANIFEST).values()
        return text.decode("utf-8")

    def icon_images(self):
        """The first icon group's entries as (width, height, bit count, image bytes)."""
        groups = self.pe.resources_of_type(check_pe.RT_GROUP_ICON)
        group = groups[min(groups)]
        images = self.pe.resources_of_type(check_pe.RT_ICON)
        count = struct.unpack_from("<H", group, 4)[0]
        result = []
        for index in range(count):
            width, height, _, _, _, bits, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
            result.append((width or 256, height or 256, bits, images[image_id]))
        return result


def assert_same_program(test, launcher, exe):
    """EXE is LAUNCHER with other resources: the same code, data, export, relocations and debug link."""
    before, after = pathlib.Path(launcher).read_bytes(), pathlib.Path(exe).read_bytes()
    old = {s["name"]: s for s in pe_fixture.section_table(before)}
    new = {s["name"]: s for s in pe_fixture.section_table(after)}
    test.assertEqual(list(old), list(new), "the sections and their order")
    for name, section in old.items():
        if name == ".rsrc":
            continue
        # The relocations and the debug link may move behind a grown resource section, unchanged.
        keys = ["data", "virtual_size", "characteristics"] + ([] if name in EDITED_SECTIONS else ["rva"])
        test.assertEqual({k: new[name][k] for k in keys}, {k: section[k] for k in keys}, name)
    for field in ("Subsystem",):
        test.assertEqual(pe_fixture.header_field(after, field), pe_fixture.header_field(before, field))
    checksum = pe_fixture.header_field(after, "CheckSum")
    if pe_fixture.header_field(before, "CheckSum") == 0:
        test.assertEqual(checksum, 0, "a checksum the launcher does not set stays unset")
    else:
        test.assertEqual(checksum, pe_fixture.pe_checksum(after))
    test.assertEqual(ExeReadBack(exe).pe.exports, [(1, "jvmLauncherGetAPI")])


def tree_snapshot(root):
    """Every entry under ROOT (ROOT itself included) with its kind, mode and content or link target, so that
    two snapshots are equal only when nothing was written, changed or deleted."""
    root = pathlib.Path(root)
    snapshot = {}
    for path in [root, *sorted(root.rglob("*"))] if root.is_dir() and not root.is_symlink() else [root]:
        info = path.lstat()
        if path.is_symlink():
            content = ("link", os.readlink(path))
        elif path.is_dir():
            content = ("dir", None)
        elif path.is_file():
            content = ("file", path.read_bytes())
        else:
            content = ("special", None)  # a FIFO or a device, which reading could block on
        snapshot[str(path.relative_to(root))] = (content, info.st_mode, info.st_mtime_ns)
    return snapshot


class ClassTempDirTest(unittest.TestCase):
    """A test class whose cases share one temporary directory, cls.tmp, made before the first case and
    removed after the last; set_up_class makes what the cases share in it. When that fails, the directory
    goes at once (unittest runs no tearDownClass then)."""

    tmp_prefix = "make-image-class-"

    @classmethod
    def setUpClass(cls):
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix=cls.tmp_prefix))
        try:
            cls.set_up_class()
        except BaseException:
            shutil.rmtree(cls.tmp, ignore_errors=True)
            raise

    @classmethod
    def set_up_class(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="make-image-test-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.inputs = self.tmp / "in"
        self.inputs.mkdir()
        self.out = self.tmp / "out"
        self.out.mkdir()

    def jar(self, name, content=None):
        """A JAR file in the inputs: by default one whose manifest starts hello.Main, which it holds."""
        path = self.inputs / name
        if content is None:
            write_jar(path)
        else:
            path.write_bytes(content)
        return path

    def assert_each_refused(self, refusals):
        """Each of REFUSALS, (what, arguments, a part of the message), fails with exit code 1 and that
        message on standard error, writes nothing on standard output and leaves nothing behind."""
        for what, args, message in refusals:
            with self.subTest(what):
                result = run_make_image(*args)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(self.leftovers(), [])

    def assert_image_ok(self, result):
        self.assertEqual(result.returncode, 0, f"make-image failed: {result.stderr}")

    def leftovers(self):
        return sorted(p.name for p in self.out.iterdir())


# Colours (BGRA) of the test icons, one for each size, so that a read-back shows which image was taken.
ICON_COLOURS = {16: b"\x00\x00\xff\xff", 32: b"\x00\xff\x00\xff", 48: b"\xff\x00\x00\xff"}


def icon_file_fixture(directory):
    """An icon file of three one-colour bitmap sizes and a 256-pixel PNG image of noise, which does not
    compress, so that the resource section grows and what follows it must move."""
    images = [(size, size, 32, pe_fixture.bitmap_icon_image(size, bgra)) for size, bgra in ICON_COLOURS.items()]
    images.append((256, 256, 32, pe_fixture.png_image(256, 256, pe_fixture.noise(256 * 256 * 4))))
    path = pathlib.Path(directory) / "app.ico"
    path.write_bytes(pe_fixture.ico_file(images))
    return path, images


def manifest_without_identity(text):
    """TEXT without the application's assemblyIdentity line that make-image adds."""
    lines = text.split("\n")
    kept = [line for line in lines if not line.strip().startswith('<assemblyIdentity type="win32" name=')
            or "Common-Controls" in line]
    return "\n".join(kept)


def compile_plain_hello(directory):
    """The hello sample (examples/hello) as a JAR that starts hello.Main."""
    classes = directory / "classes"
    sources = sorted(str(p) for p in HELLO_SOURCES.rglob("*.java"))
    subprocess.run(["javac", "--release", "11", "-d", str(classes), *sources], check=True)
    jar = directory / "hello.jar"
    subprocess.run(["jar", "--create", "--file", str(jar), "--main-class", "hello.Main", "-C", str(classes), "."],
                   check=True)
    return jar


def compile_hello(directory):
    """The hello sample as a plain JAR and as a modular JAR (module hello)."""
    plain = compile_plain_hello(directory)
    sources = sorted(str(p) for p in HELLO_SOURCES.rglob("*.java"))
    module_sources = directory / "module-src"
    module_sources.mkdir()
    (module_sources / "module-info.java").write_text("module hello { exports hello; }\n")
    module_classes = directory / "module-classes"
    subprocess.run(["javac", "--release", "11", "-d", str(module_classes),
                    str(module_sources / "module-info.java"), *sources], check=True)
    modular = directory / "hello-module.jar"
    subprocess.run(["jar", "--create", "--file", str(modular), "-C", str(module_classes), "."], check=True)
    return plain, modular


def jlink_runtime(output):
    """A small Java runtime (java.base) made by the installed JDK's jlink at OUTPUT."""
    subprocess.run(["jlink", "--add-modules", "java.base", "--output", str(output),
                    "--strip-debug", "--no-header-files", "--no-man-pages"], check=True)
    return output


ECHO_SOURCE = """\
package echo;

public final class Main {
    public static void main(String[] args) {
        for (String arg : args) {
            System.out.println("arg: [" + arg + "]");
        }
        System.getProperties().stringPropertyNames().stream().filter(n -> n.startsWith("echo.")).sorted()
                .forEach(n -> System.out.println(n + ": [" + System.getProperty(n) + "]"));
    }
}
"""


def compile_echo(directory):
    """A JAR whose main class prints each argument and each system property named echo.*, one a line."""
    sources = directory / "echo-src" / "echo"
    sources.mkdir(parents=True)
    (sources / "Main.java").write_text(ECHO_SOURCE)
    classes = directory / "echo-classes"
    subprocess.run(["javac", "--release", "11", "-d", str(classes), str(sources / "Main.java")], check=True)
    jar = directory / "echo.jar"
    subprocess.run(["jar", "--create", "--file", str(jar), "--main-class", "echo.Main", "-C", str(classes), "."],
                   check=True)
    return jar


# The Windows build whose launcher the Wine start test takes: windows-x64 unless
# TARVIK_TEST_WINDOWS_PRESET names windows-arm64.
WINDOWS_PRESET = os.environ.get("TARVIK_TEST_WINDOWS_PRESET", "windows-x64")
WINDOWS_LAUNCHER = REPO / "build" / WINDOWS_PRESET / "bin" / "applauncher.exe"


# The build's test-only Java launcher library: it records what JLI_Launch receives.
WINDOWS_STANDIN_RUNTIME = REPO / "build" / WINDOWS_PRESET / "standin" / "runtime"
WINE_RUN = [str(REPO / "cmake" / "wine-run"), *(["--arm64"] if WINDOWS_PRESET == "windows-arm64" else [])]


# The build's program that reads an executable's version block and icon as Windows does.
READ_EXE_IDENTITY = pathlib.Path(os.environ.get("TARVIK_TEST_READ_EXE_IDENTITY",
                                                REPO / "build" / WINDOWS_PRESET / "bin" / "read_exe_identity.exe"))


def windows_path(path):
    """The path of a host file as Wine's programs see it (drive Z: is the host's root)."""
    return "Z:" + str(path).replace("/", "\\")


def fnv1a(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def default_windows_launcher():
    return launcher_exe.default_launcher(WINDOWS_PRESET)


CONSOLE_LAUNCHERS = [launcher_exe.default_launcher(WINDOWS_PRESET, ansi=ansi, console=True) for ansi in (False, True)]
