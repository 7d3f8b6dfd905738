"""Tests of tools/make-image: layout, configuration text, escaping, refusals, and a real start."""

import contextlib
import importlib.machinery
import importlib.util
import io
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import unittest.mock
import zipfile

import pe_fixture

REPO = pathlib.Path(__file__).resolve().parents[2]
MAKE_IMAGE = REPO / "tools" / "make-image"
HELLO_SOURCES = REPO / "examples" / "hello" / "src"
# The Linux launcher that the end-to-end tests start; TARVIK_TEST_LAUNCHER points elsewhere.
LINUX_LAUNCHER = pathlib.Path(os.environ.get("TARVIK_TEST_LAUNCHER", REPO / "build" / "linux" / "bin" / "applauncher"))


def load_make_image_module():
    loader = importlib.machinery.SourceFileLoader("make_image", str(MAKE_IMAGE))
    spec = importlib.util.spec_from_loader("make_image", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


make_image = load_make_image_module()


def expand_like_launcher(value, macros):
    """The launcher's macro expansion of one configuration value: references, escapes, literals."""
    out = []
    i = 0
    n = len(value)

    def is_name_start(c):
        return c == "_" or ("a" <= c <= "z") or ("A" <= c <= "Z")

    while i < n:
        c = value[i]
        if c == "\\":
            if i + 1 == n:
                out.append(value[i:])
                break
            if value[i + 1] in "\\$":
                out.append(value[i + 1])
                i += 2
                continue
            out.append(c)
            i += 1
        elif c == "$":
            if i + 1 == n:
                out.append(value[i:])
                break
            nxt = value[i + 1]
            if nxt == "{":
                close = value.find("}", i + 2)
                if close < 0:
                    out.append(value[i:])
                    break
                name = value[i + 2:close]
                ref = value[i:close + 1]
                i = close + 1
            elif is_name_start(nxt):
                j = i + 1
                while j < n and (value[j].isascii() and (value[j].isalnum() or value[j] == "_")):
                    j += 1
                name = value[i + 1:j]
                ref = value[i:j]
                i = j
            else:
                out.append(c)
                i += 1
                continue
            key = next((k for k in macros if k.lower() == name.lower()), None)
            out.append(macros[key] if key is not None else ref)
        else:
            out.append(c)
            i += 1
    return "".join(out)


def fake_launcher(directory, target, utf8=False, console=False):
    """A file with the executable header of TARGET, enough for make-image's format check; for
    Windows a small executable laid out like the launcher (pe_fixture), whose resources
    make-image can edit; with UTF8 its manifest holds the setting of the launcher's UTF-8
    variant, with CONSOLE it is a console program."""
    if target == "linux":
        content = HOST_ELF_HEADER
    else:
        content = pe_fixture.minimal_pe(make_image.PE_MACHINES[target], subsystem=3 if console else 2, utf8=utf8)
    path = pathlib.Path(directory) / (f"launcher-{target}" + ("-console" if console else "") + ("-utf8" if utf8 else ""))
    path.write_bytes(content)
    return path


def fake_runtime(directory, target):
    root = pathlib.Path(directory) / f"runtime-{target}"
    library = root / ("lib/libjli.so" if target == "linux" else "bin/jli.dll")
    library.parent.mkdir(parents=True)
    library.write_bytes(HOST_ELF_HEADER if target == "linux" else pe_header(make_image.PE_MACHINES[target]))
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


ELF_MACHINE_NAMES = make_image.ELF_MACHINE_NAMES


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


class LayoutAndConfigurationTest(TempDirTest):
    """For each target, the three kinds of application give the layout and the exact configuration."""

    def kinds(self, target):
        sep = "\\" if target.startswith("windows") else "/"
        a, b = self.jar("a.jar"), self.jar("b.jar")
        return {
            "main jar": (["--jar", a, "--jar", b, "--main-jar", "a.jar"],
                         [f"app.mainjar=$APPDIR{sep}a.jar"]),
            "main class": (["--jar", a, "--jar", b, "--main-class", "hello.Main"],
                           [f"app.classpath=$APPDIR{sep}a.jar", f"app.classpath=$APPDIR{sep}b.jar",
                            "app.mainclass=hello.Main"]),
            "module": (["--jar", a, "--jar", b, "--main-module", "hello/hello.Main"],
                       ["app.modulepath=$APPDIR", "app.mainmodule=hello/hello.Main"]),
        }

    def test_each_target_and_kind(self):
        for target in make_image.TARGETS:
            launcher = fake_launcher(self.tmp, target)
            runtime = fake_runtime(self.tmp, target)
            exe = "Hello.exe" if target.startswith("windows") else "Hello"
            for kind, (args, application_lines) in self.kinds(target).items():
                with self.subTest(target=target, kind=kind):
                    root = self.out / f"{target}-{kind.replace(' ', '-')}"
                    result = run_make_image("--name", "Hello", "--target", target, "--launcher", launcher,
                                            *args, "--java-option", "-Xmx64m", "--argument", "one",
                                            "--runtime", runtime, "--output", root)
                    self.assert_image_ok(result)
                    self.assertEqual(sorted(p.name for p in root.iterdir()), sorted([exe, "app", "runtime"]))
                    if target == "linux":
                        self.assertEqual((root / exe).read_bytes(), launcher.read_bytes())
                    else:
                        assert_same_program(self, launcher, root / exe)
                    self.assertTrue(os.access(root / exe, os.X_OK))
                    self.assertEqual(sorted(p.name for p in (root / "app").iterdir()),
                                     ["Hello.cfg", "a.jar", "b.jar"])
                    self.assertEqual((root / "app" / "a.jar").read_bytes(), (self.inputs / "a.jar").read_bytes())
                    self.assertEqual((root / "runtime" / "release").read_text(), 'JAVA_VERSION="17"\n')
                    expected = "\n".join(["[Application]", *application_lines, "",
                                          "[JavaOptions]", "java-options=-Xmx64m", "",
                                          "[ArgOptions]", "arguments=one"]) + "\n"
                    self.assertEqual((root / "app" / "Hello.cfg").read_bytes(), expected.encode("utf-8"))
                    self.assertEqual(result.stdout.strip(), str(root))

    def test_dotted_name_keeps_the_whole_name_for_the_configuration(self):
        for target, exe in (("linux", "my.app"), ("windows-arm64", "my.app.exe")):
            with self.subTest(target=target):
                root = self.out / target
                self.assert_image_ok(run_make_image("--name", "my.app", "--target", target,
                                                    "--launcher", fake_launcher(self.tmp, target),
                                                    "--jar", self.jar("a.jar"), "--main-jar", "a.jar",
                                                    "--output", root))
                self.assertTrue((root / exe).is_file())
                self.assertTrue((root / "app" / "my.app.cfg").is_file())

    def test_paths_options_splash_package_and_no_restart(self):
        splash = self.inputs / "splash.png"
        splash.write_bytes(b"\x89PNG")
        module_dir = self.inputs / "mods"
        (module_dir / "m").mkdir(parents=True)
        (module_dir / "m" / "module-info.class").write_bytes(b"\xca\xfe")
        root = self.out / "Tool"
        result = run_make_image("--name", "Tool", "--target", "windows-x64",
                                "--launcher", fake_launcher(self.tmp, "windows-x64"),
                                "--jar", self.jar("app.jar"), "--jar", module_dir,
                                "--main-class", "tool.Main", "--class-path", "app.jar", "--class-path", "lib\\*",
                                "--class-path", "D:\\shared\\extra.jar",
                                "--module-path", "mods", "--module-path", "mods2",
                                "--java-option", "-Dgreeting=hello world", "--java-option", "--add-opens=a/b=c",
                                "--argument", "--verbose", "--argument", "", "--argument", "x=y",
                                "--splash", splash, "--package", "com.example.tool", "--no-restart",
                                "--output", root)
        self.assert_image_ok(result)
        self.assertIn("no runtime in the image", result.stderr)
        self.assertEqual(sorted(p.name for p in root.iterdir()), ["Tool.exe", "app"])
        self.assertEqual((root / "app" / "mods" / "m" / "module-info.class").read_bytes(), b"\xca\xfe")
        self.assertEqual((root / "app" / "splash.png").read_bytes(), b"\x89PNG")
        self.assertEqual((root / "app" / ".package").read_bytes(), b"com.example.tool\n")
        self.assertEqual((root / "app" / "Tool.cfg").read_text(encoding="utf-8"), """\
[Application]
app.classpath=$APPDIR\\app.jar
app.classpath=$APPDIR\\lib\\*
app.classpath=D:\\shared\\extra.jar
app.modulepath=$APPDIR\\mods
app.modulepath=$APPDIR\\mods2
app.mainclass=tool.Main
app.splash=$APPDIR\\splash.png
win.norestart=true

[JavaOptions]
java-options=-Dgreeting=hello world
java-options=--add-opens=a/b=c

[ArgOptions]
arguments=--verbose
arguments=
arguments=x=y
""")

    def test_main_jar_given_as_path_is_copied(self):
        elsewhere = self.tmp / "elsewhere"
        elsewhere.mkdir()
        main_jar = elsewhere / "main.jar"
        write_jar(main_jar)
        root = self.out / "App"
        self.assert_image_ok(run_make_image("--name", "App", "--target", "linux",
                                            "--launcher", fake_launcher(self.tmp, "linux"),
                                            "--jar", self.jar("lib.jar"), "--main-jar", main_jar,
                                            "--output", root))
        self.assertEqual(sorted(p.name for p in (root / "app").iterdir()), ["App.cfg", "lib.jar", "main.jar"])
        self.assertIn("app.mainjar=$APPDIR/main.jar\n", (root / "app" / "App.cfg").read_text())
        # The same file given both as --jar and as the main JAR's path is copied once.
        again = self.out / "Again"
        self.assert_image_ok(run_make_image("--name", "App", "--target", "linux",
                                            "--launcher", fake_launcher(self.tmp, "linux"),
                                            "--jar", main_jar, "--main-jar", main_jar, "--output", again))
        self.assertEqual(sorted(p.name for p in (again / "app").iterdir()), ["App.cfg", "main.jar"])
        self.assertIn("app.mainjar=$APPDIR/main.jar\n", (again / "app" / "App.cfg").read_text())

    def test_configuration_is_utf8_without_bom_with_lf_line_ends(self):
        root = self.out / "App"
        self.assert_image_ok(run_make_image("--name", "App", "--target", "windows-arm64",
                                            "--launcher", fake_launcher(self.tmp, "windows-arm64"),
                                            "--jar", self.jar("grüße.jar"), "--main-jar", "grüße.jar",
                                            "--java-option", "-Dgreeting=Grüße, 世界", "--output", root))
        data = (root / "app" / "App.cfg").read_bytes()
        self.assertFalse(data.startswith(b"\xef\xbb\xbf"))
        self.assertNotIn(b"\r", data)
        self.assertIn("app.mainjar=$APPDIR\\grüße.jar\n".encode("utf-8"), data)
        self.assertIn("java-options=-Dgreeting=Grüße, 世界\n".encode("utf-8"), data)

    def test_replace_swaps_a_non_empty_image_and_an_empty_directory_needs_no_replace(self):
        launcher = fake_launcher(self.tmp, "linux")
        root = self.out / "App"
        root.mkdir()
        self.assert_image_ok(run_make_image("--name", "App", "--target", "linux", "--launcher", launcher,
                                            "--jar", self.jar("a.jar"), "--main-jar", "a.jar", "--output", root))
        (root / "stale.txt").write_text("old")
        self.assert_image_ok(run_make_image("--name", "App", "--target", "linux", "--launcher", launcher,
                                            "--jar", self.jar("b.jar"), "--main-jar", "b.jar", "--output", root,
                                            "--replace"))
        self.assertEqual(sorted(p.name for p in root.iterdir()), ["App", "app"])
        self.assertEqual(sorted(p.name for p in (root / "app").iterdir()), ["App.cfg", "b.jar"])
        self.assertEqual(self.leftovers(), ["App"])

    def test_help(self):
        result = run_make_image("--help")
        self.assertEqual(result.returncode, 0)
        for option in ("--name", "--target", "--launcher", "--jar", "--main-jar", "--main-class", "--main-module",
                       "--class-path", "--module-path", "--java-option", "--argument", "--splash", "--package",
                       "--no-restart", "--runtime", "--jlink-modules", "--replace", "--utf8"):
            self.assertIn(option, result.stdout)

    def test_help_names_the_variant_and_identity_options(self):
        result = run_make_image("--help")
        self.assertEqual(result.returncode, 0)
        for option in ("--ansi", "--console", "--icon", "--app-version", "--vendor", "--description", "--copyright"):
            self.assertIn(option, result.stdout)

    def test_help_tells_what_no_restart_costs(self):
        """Without the restart a failed start on Windows may show nothing, and on Linux the
        dependencies of a JNI library in app/ are not found."""
        result = run_make_image("--help")
        self.assertEqual(result.returncode, 0)
        text = " ".join(result.stdout.split())
        # The entry of the option, after the usage line.
        start = text.index("--no-restart start the JVM")
        entry = text[start:text.index("--runtime", start)]
        self.assertIn("Windows", entry)
        self.assertIn("shows nothing", entry)
        self.assertIn("standard error", entry)
        self.assertIn("Linux", entry)
        self.assertIn("LD_LIBRARY_PATH", entry)
        self.assertIn("JNI library", entry)

    def test_readme_example_runs_after_make_demo(self):
        """make demo leaves build/demo/linux behind; the README's example must not refuse it."""
        readme = (REPO / "README.md").read_text()
        block = readme[readme.index("```\ntools/make-image"):]
        block = block[4:block.index("```", 4)]
        args = block.replace("\\\n", " ").split()[1:]
        demo_output = "build/demo/linux"
        self.assertTrue("--replace" in args or args[args.index("--output") + 1] != demo_output, block)

    def test_troubleshooting_lists_the_messages_of_the_package_and_configuration_files(self):
        text = " ".join((REPO / "docs" / "troubleshooting.md").read_text().split())
        for message in ('file is too long for a package name: more than 4096 bytes',
                        'file holds a NUL character, which no package name can hold',
                        'The value of <key> holds a NUL character',
                        'file is too large: <N> bytes, more than the 16777216 bytes (16 MiB) that the '
                        'launcher reads',
                        'Out of memory while <activity>'):
            self.assertIn(message, text)
        entry = text[text.index("**`CreateProcess...("):]
        entry = entry[:entry.index("**Exit code 1")]
        self.assertIn("install path", entry)

    def test_utf8_copies_the_utf8_variant_of_the_launcher(self):
        for target in ("windows-x64", "windows-arm64"):
            with self.subTest(target=target):
                launcher = fake_launcher(self.tmp, target, utf8=True)
                root = self.out / target
                self.assert_image_ok(run_make_image("--name", "Hello", "--target", target, "--utf8",
                                                    "--launcher", launcher, "--jar", self.jar("a.jar"),
                                                    "--main-jar", "a.jar", "--output", root))
                assert_same_program(self, launcher, root / "Hello.exe")
                self.assertIn("UTF-8</activeCodePage>", ExeReadBack(root / "Hello.exe").manifest())
                # The configuration is the same for both launchers.
                self.assertEqual((root / "app" / "Hello.cfg").read_text(),
                                 "[Application]\napp.mainjar=$APPDIR\\a.jar\n\n[JavaOptions]\n\n[ArgOptions]\n")

    def test_the_build_launcher_of_each_variant(self):
        # UTF-8 is the default of a Windows image; --ansi keeps the code page, --console picks the console one.
        for target in ("windows-x64", "windows-arm64"):
            for ansi, console, name in ((False, False, "applauncher-utf8.exe"), (True, False, "applauncher.exe"),
                                        (False, True, "applauncher-console-utf8.exe"),
                                        (True, True, "applauncher-console.exe")):
                with self.subTest(target=target, ansi=ansi, console=console):
                    self.assertEqual(make_image.default_launcher(target, ansi=ansi, console=console),
                                     REPO / "build" / target / "bin" / name)
        self.assertEqual(make_image.default_launcher("linux"), REPO / "build" / "linux" / "bin" / "applauncher")

    def test_default_launcher_path_follows_the_variant_options(self):
        # Without --launcher make-image looks for the variant's file of the build; the message names it.
        for options, name in (([], "applauncher-utf8.exe"), (["--utf8"], "applauncher-utf8.exe"),
                              (["--ansi"], "applauncher.exe"), (["--console"], "applauncher-console-utf8.exe"),
                              (["--console", "--ansi"], "applauncher-console.exe")):
            with self.subTest(options=options):
                missing_build = self.tmp / "no-build"
                stderr = io.StringIO()
                with unittest.mock.patch.object(make_image, "REPO", missing_build), \
                        contextlib.redirect_stderr(stderr):
                    code = make_image.main(["--name", "Hello", "--target", "windows-arm64", *options,
                                            "--jar", str(self.jar("a.jar")), "--main-jar", "a.jar",
                                            "--output", str(self.out / "Hello")])
                self.assertEqual(code, 1)
                self.assertIn(f"launcher not found: {missing_build / 'build' / 'windows-arm64' / 'bin' / name}",
                              stderr.getvalue())
                self.assertEqual(self.leftovers(), [])

    def test_console_copies_the_console_variant(self):
        for target in ("windows-x64", "windows-arm64"):
            for ansi in (False, True):
                with self.subTest(target=target, ansi=ansi):
                    launcher = fake_launcher(self.tmp, target, utf8=not ansi, console=True)
                    root = self.out / f"{target}-{ansi}"
                    self.assert_image_ok(run_make_image("--name", "Tool", "--target", target, "--console",
                                                        *(["--ansi"] if ansi else []), "--launcher", launcher,
                                                        "--jar", self.jar("a.jar"), "--main-jar", "a.jar",
                                                        "--output", root))
                    assert_same_program(self, launcher, root / "Tool.exe")
                    self.assertEqual(pe_fixture.header_field((root / "Tool.exe").read_bytes(), "Subsystem"), 3)


# Colours (BGRA) of the test icons, one for each size, so that a read-back shows which image was taken.
ICON_COLOURS = {16: b"\x00\x00\xff\xff", 32: b"\x00\xff\x00\xff", 48: b"\xff\x00\x00\xff"}


def test_icon_file(directory):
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


class WindowsIdentityTest(TempDirTest):
    """The Windows executable of an image says the application's name, version and icon, read back with
    llvm-readobj; its code, export and other settings stay the launcher's."""

    def make(self, target, *options, name="Hello", launcher=None):
        launcher = launcher or fake_launcher(self.tmp, target, utf8=True)
        root = self.out / f"{name}-{target}-{len(list(self.out.iterdir()))}"
        self.assert_image_ok(run_make_image("--name", name, "--target", target, "--launcher", launcher,
                                            "--jar", self.jar("a.jar"), "--main-jar", "a.jar", *options,
                                            "--output", root))
        return launcher, root / f"{name}.exe"

    def test_the_name_alone_gives_the_identity(self):
        for target in ("windows-x64", "windows-arm64"):
            with self.subTest(target=target):
                launcher, exe = self.make(target)
                read = ExeReadBack(exe)
                file_version, product_version, tables = read.version()
                self.assertEqual((file_version, product_version), ("1.0.0.0", "1.0.0.0"))
                self.assertEqual(tables, {"040904b0": {
                    "FileDescription": "Hello", "ProductName": "Hello", "InternalName": "Hello",
                    "OriginalFilename": "Hello.exe", "FileVersion": "1.0", "ProductVersion": "1.0"}})
                manifest = read.manifest()
                self.assertIn('<assemblyIdentity type="win32" name="Hello" version="1.0.0.0"/>', manifest)
                # Every other setting of the manifest is the launcher's, byte for byte.
                self.assertEqual(manifest_without_identity(manifest), ExeReadBack(launcher).manifest())
                # Without --icon the launcher's icon stays.
                self.assertEqual(read.icon_images(), ExeReadBack(launcher).icon_images())
                assert_same_program(self, launcher, exe)

    def test_every_option_is_written(self):
        icon, images = test_icon_file(self.inputs)
        for target in ("windows-x64", "windows-arm64"):
            with self.subTest(target=target):
                launcher, exe = self.make(target, "--icon", icon, "--app-version", "2.10.3",
                                          "--vendor", "Grüße & Co. <Ltd>", "--description", "Hello, wörld — 世界",
                                          "--copyright", "© 2026 Grüße & Co.", name="Hello World")
                read = ExeReadBack(exe)
                self.assertEqual(read.version(), ("2.10.3.0", "2.10.3.0", {"040904b0": {
                    "FileDescription": "Hello, wörld — 世界", "ProductName": "Hello World",
                    "CompanyName": "Grüße & Co. <Ltd>", "LegalCopyright": "© 2026 Grüße & Co.",
                    "InternalName": "Hello World", "OriginalFilename": "Hello World.exe",
                    "FileVersion": "2.10.3", "ProductVersion": "2.10.3"}}))
                self.assertIn('<assemblyIdentity type="win32" name="Gr__e___Co.__Ltd_.Hello_World" '
                              'version="2.10.3.0"/>', read.manifest())
                # The icon's images, byte for byte, and none of the launcher's.
                self.assertEqual(read.icon_images(), images)
                self.assertEqual(len(read.pe.resources_of_type(check_pe.RT_ICON)), len(images))
                self.assertEqual(len(read.pe.resources_of_type(check_pe.RT_GROUP_ICON)), 1)
                # The grown resources pushed the relocations and the debug link behind them.
                moved = {s["name"]: s["rva"] for s in pe_fixture.section_table(exe.read_bytes())}
                kept = {s["name"]: s["rva"] for s in pe_fixture.section_table(launcher.read_bytes())}
                self.assertGreater(moved[".reloc"], kept[".reloc"])
                self.assertGreater(moved[".gnu_debuglink"], moved[".reloc"])
                assert_same_program(self, launcher, exe)

    def test_manifest_identity_names(self):
        # Windows suggests Organization.Name; a side-by-side name holds letters, digits, ".", "-" and "_".
        for vendor, name, identity in ((None, "Hello", "Hello"), ("Example", "Hello", "Example.Hello"),
                                       ("Example Ltd.", "my app", "Example_Ltd.my_app"),
                                       (None, "Grüße 世界", "Gr__e___"), ("...", "x-y_z.1", "x-y_z.1"),
                                       (None, "..a", "a")):
            with self.subTest(vendor=vendor, name=name):
                self.assertEqual(make_image.manifest_identity_name(vendor, name), identity)

    def test_a_png_icon_is_the_one_image(self):
        png = self.inputs / "app.png"
        png.write_bytes(pe_fixture.png_image(48, 48, b"\x11\x22\x33\xff" * 48 * 48))
        launcher, exe = self.make("windows-arm64", "--icon", png)
        self.assertEqual(ExeReadBack(exe).icon_images(), [(48, 48, 32, png.read_bytes())])
        assert_same_program(self, launcher, exe)

    def test_an_image_exe_given_as_launcher_gets_the_new_identity(self):
        # The manifest then already names an application: that identity is replaced, not doubled.
        _, first = self.make("windows-x64", "--app-version", "1.2", name="First")
        _, second = self.make("windows-x64", "--app-version", "3", name="Second", launcher=first)
        manifest = ExeReadBack(second).manifest()
        self.assertIn('<assemblyIdentity type="win32" name="Second" version="3.0.0.0"/>', manifest)
        self.assertNotIn("First", manifest)
        self.assertEqual(ExeReadBack(second).version()[2]["040904b0"]["OriginalFilename"], "Second.exe")

    def test_the_edit_keeps_a_set_checksum_correct(self):
        # The builds leave the checksum unset (0, see assert_same_program); a launcher that sets it gets a
        # correct one.
        launcher = fake_launcher(self.tmp, "windows-x64", utf8=True)
        data = bytearray(launcher.read_bytes())
        checksum_at = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64
        struct.pack_into("<I", data, checksum_at, 1)
        struct.pack_into("<I", data, checksum_at, pe_fixture.pe_checksum(bytes(data)))
        launcher.write_bytes(bytes(data))
        _, exe = self.make("windows-x64", "--icon", test_icon_file(self.inputs)[0], launcher=launcher)
        after = exe.read_bytes()
        self.assertNotEqual(pe_fixture.header_field(after, "CheckSum"), 0)
        self.assertEqual(pe_fixture.header_field(after, "CheckSum"), pe_fixture.pe_checksum(after))


class VariantAndIdentityRefusalTest(TempDirTest):
    """Launcher variant and identity options that cannot apply: message, exit code 1, nothing left."""

    def base_args(self, target="windows-arm64", launcher=None):
        launcher = launcher or fake_launcher(self.tmp, target, utf8=True)
        return ["--name", "App", "--target", target, "--launcher", launcher,
                "--jar", self.jar("a.jar"), "--main-jar", "a.jar", "--output", self.out / "App"]

    def refusals(self):
        windows, linux = self.base_args(), self.base_args("linux", fake_launcher(self.tmp, "linux"))
        big_png = self.inputs / "big.png"
        big_png.write_bytes(pe_fixture.png_image(257, 1, b"\0\0\0\xff" * 257))
        cut_ico = self.inputs / "cut.ico"
        cut_ico.write_bytes(test_icon_file(self.inputs)[0].read_bytes()[:200])
        no_images = self.inputs / "none.ico"
        no_images.write_bytes(pe_fixture.ico_file([]))
        not_an_icon = self.inputs / "icon.ico"
        not_an_icon.write_bytes(b"GIF89a")
        cursor = self.inputs / "cursor.cur"
        cursor.write_bytes(b"\0\0\2\0\1\0" + bytes(16))
        ansi_launcher = fake_launcher(self.tmp, "windows-arm64")
        return [
            ("version with five parts", windows + ["--app-version", "1.2.3.4.5"], "is not one to four numbers"),
            ("version with a word", windows + ["--app-version", "1.0-beta"], "is not one to four numbers"),
            ("empty version", windows + ["--app-version", ""], "is not one to four numbers"),
            ("version part above 65535", windows + ["--app-version", "1.65536"], "has a part above 65535"),
            ("empty vendor", windows + ["--vendor", " "], "--vendor is empty"),
            ("empty description", windows + ["--description", ""], "--description is empty"),
            ("very long description", windows + ["--description", "x" * 1001], "longer than 1000 characters"),
            ("icon missing", windows + ["--icon", self.inputs / "missing.ico"], "icon not found"),
            ("icon of another format", windows + ["--icon", not_an_icon], "neither an icon file (.ico) nor a PNG"),
            ("cursor as icon", windows + ["--icon", cursor], "neither an icon file (.ico) nor a PNG"),
            ("PNG above 256 pixels", windows + ["--icon", big_png], "is 257x1 pixels; an icon is at most 256x256"),
            ("icon file cut short", windows + ["--icon", cut_ico], "lies outside the file"),
            ("icon file without images", windows + ["--icon", no_images], "holds no image"),
            ("identity for linux", linux + ["--icon", not_an_icon, "--vendor", "V"],
             "--icon, --vendor set the identity of a Windows executable; a Linux image has none"),
            ("version for linux", linux + ["--app-version", "1.0"], "a Linux image has none"),
            ("ansi for linux", linux + ["--ansi"], "--ansi picks the Windows launcher"),
            ("console for linux", linux + ["--console"], "--console picks the console variant"),
            ("utf8 and ansi", windows + ["--utf8", "--ansi"], "give only one of --utf8 and --ansi"),
            ("ansi with the UTF-8 launcher", windows + ["--ansi"], "is the UTF-8 variant"),
            ("console with a GUI launcher", windows + ["--console"], "is not a console program"),
            ("utf8 with the ANSI launcher", self.base_args(launcher=ansi_launcher) + ["--utf8"],
             "is not the UTF-8 variant"),
        ]

    def test_refusals(self):
        self.assert_each_refused(self.refusals())

    def test_a_signed_launcher_is_refused(self):
        data = bytearray(fake_launcher(self.tmp, "windows-x64", utf8=True).read_bytes())
        certificate = b"\x10\x00\x00\x00\x00\x02\x02\x00" + bytes(8)  # WIN_CERTIFICATE, PKCS#7, no content
        directory_at = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 112 + 8 * 4  # IMAGE_DIRECTORY_ENTRY_SECURITY
        struct.pack_into("<II", data, directory_at, len(data) + (-len(data)) % 8, len(certificate))
        data += bytes((-len(data)) % 8) + certificate
        launcher = self.tmp / "signed.exe"
        launcher.write_bytes(bytes(data))
        result = run_make_image(*self.base_args("windows-x64", launcher))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("the launcher is signed, and a changed executable would no longer match its signature",
                      result.stderr)
        self.assertEqual(self.leftovers(), [])

    def test_a_launcher_whose_resources_cannot_be_edited_is_refused(self):
        # A section after the resources that the program uses at run time cannot be moved; nothing is written.
        data = bytearray(fake_launcher(self.tmp, "windows-arm64", utf8=True).read_bytes())
        table = [s["name"] for s in pe_fixture.section_table(bytes(data))]
        header_at = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 240 + 40 * table.index(".gnu_debuglink")
        struct.pack_into("<I", data, header_at + 36, 0xC0000040)  # read-write data, not discardable
        launcher = self.tmp / "used-section.exe"
        launcher.write_bytes(bytes(data))
        result = run_make_image(*self.base_args(launcher=launcher))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("cannot write the application's identity into App.exe: the launcher has a section after "
                      "its resources that is used at run time", result.stderr)
        self.assertEqual(self.leftovers(), [])


class EscapingTest(TempDirTest):
    """Values reach the Java start exactly as given, through the launcher's macro expansion."""

    CASES = [
        # literal text, as written in the configuration
        ("plain", "plain"),
        ("-Dx=1", "-Dx=1"),
        ("$HOME", "\\$HOME"),
        ("${APPDIR}", "\\${APPDIR}"),
        ("a$", "a\\$"),
        ("$1 costs $$", "\\$1 costs \\$\\$"),
        ("${unclosed \\$", "\\${unclosed \\\\\\$"),
        ("C:\\Apps\\x.jar", "C:\\Apps\\x.jar"),
        ("\\\\server\\share", "\\\\\\server\\share"),
        ("\\$", "\\\\\\$"),
        ("\\\\$x", "\\\\\\\\\\$x"),
        ("trailing\\", "trailing\\"),
        ("trailing\\\\", "trailing\\\\\\"),
        ("\\", "\\"),
        ("", ""),
        ("a=b=c", "a=b=c"),
        ("ünïcødé $€", "ünïcødé \\$€"),
    ]

    def test_escape_table(self):
        for literal, written in self.CASES:
            with self.subTest(literal=literal):
                self.assertEqual(make_image.escape_value(literal), written)

    def test_written_values_expand_back_to_the_literal(self):
        macros = {"APPDIR": "/img/app", "BINDIR": "/img", "ROOTDIR": "/img", "HOME": "/home/u", "x": "X"}
        for literal, _ in self.CASES:
            with self.subTest(literal=literal):
                self.assertEqual(expand_like_launcher(make_image.escape_value(literal), macros), literal)

    def test_appdir_values_keep_the_macro_and_escape_the_file_name(self):
        macros = {"APPDIR": "C:\\img\\app"}
        for target, entry, written, expanded in (
                ("windows-x64", "$x.jar", "$APPDIR\\\\\\$x.jar", "C:\\img\\app\\$x.jar"),
                ("linux", "lib/$v.jar", "$APPDIR/lib/\\$v.jar", "C:\\img\\app/lib/$v.jar"),
                ("windows-arm64", "C:\\abs\\y.jar", "C:\\abs\\y.jar", "C:\\abs\\y.jar"),
                ("linux", "/abs/$y.jar", "/abs/\\$y.jar", "/abs/$y.jar")):
            with self.subTest(target=target, entry=entry):
                self.assertEqual(make_image.appdir_value(target, entry), written)
                self.assertEqual(expand_like_launcher(written, macros), expanded)

    def test_options_and_arguments_are_written_escaped(self):
        root = self.out / "App"
        self.assert_image_ok(run_make_image("--name", "App", "--target", "windows-x64",
                                            "--launcher", fake_launcher(self.tmp, "windows-x64"),
                                            "--jar", self.jar("a.jar"), "--main-jar", "a.jar",
                                            "--java-option", "-Dprice=$5 \\$", "--argument", "\\\\host\\$share",
                                            "--output", root))
        text = (root / "app" / "App.cfg").read_text()
        self.assertIn("java-options=-Dprice=\\$5 \\\\\\$\n", text)
        self.assertIn("arguments=\\\\\\host\\\\\\$share\n", text)


class RefusalTest(TempDirTest):
    """Bad requests: message, exit code 1, and nothing left in the output's parent directory."""

    def base_args(self, target="linux"):
        return ["--name", "App", "--target", target, "--launcher", fake_launcher(self.tmp, target),
                "--jar", self.jar("a.jar"), "--main-jar", "a.jar", "--output", self.out / "App"]

    def replaced(self, args, option, value):
        args = list(args)
        args[args.index(option) + 1] = value
        return args

    def without(self, args, option):
        args = list(args)
        i = args.index(option)
        del args[i:i + 2]
        return args

    def refusals(self):
        base = self.base_args()
        splash_missing = base + ["--splash", self.inputs / "missing.png"]
        not_a_runtime = self.inputs / "not-a-runtime"
        not_a_runtime.mkdir()
        return [
            ("unknown target", self.replaced(base, "--target", "macos"), "unknown target 'macos'"),
            ("missing JAR", base + ["--jar", self.inputs / "missing.jar"], "JAR or module not found"),
            ("missing main JAR", self.replaced(base, "--main-jar", "nothere.jar"), "main JAR not found: nothere.jar"),
            ("missing splash", splash_missing, "splash image not found"),
            ("empty name", self.replaced(base, "--name", ""), "the application name is empty"),
            ("name with /", self.replaced(base, "--name", "a/b"), "holds a path separator"),
            ("name with \\", self.replaced(base, "--name", "a\\b"), "holds a path separator"),
            ("name ..", self.replaced(base, "--name", ".."), "is not a file name"),
            ("windows name with :", self.replaced(self.base_args("windows-x64"), "--name", "a:b"),
             "characters that Windows file names cannot hold"),
            ("windows device name", self.replaced(self.base_args("windows-x64"), "--name", "nul.app"),
             "is a Windows device name"),
            ("output inside a copied directory", self.replaced(base + ["--jar", self.out], "--output",
                                                               self.out / "App"), "lies inside"),
            ("windows name with .exe", self.replaced(self.base_args("windows-arm64"), "--name", "App.exe"),
             "without .exe"),
            ("nothing to start", self.without(base, "--main-jar"), "nothing to start"),
            ("two mains", base + ["--main-class", "a.Main"], "give only one of"),
            ("empty main class", self.without(base, "--main-jar") + ["--main-class", ""], "the main class is empty"),
            ("line feed in an option", base + ["--java-option", "-Da=1\n-Db=2"], "holds a line break"),
            ("carriage return in an argument", base + ["--argument", "x\ry"], "holds a line break"),
            ("line feed in the package name", base + ["--package", "a\nb"], "holds a line break"),
            ("empty package name", base + ["--package", ""], "the package name is empty"),
            ("package name with /", base + ["--package", "a/b"], "holds a path separator"),
            ("runtime missing", base + ["--runtime", self.inputs / "nort"], "runtime directory not found"),
            ("not a runtime", base + ["--runtime", not_a_runtime], "is not a Java runtime for linux"),
            ("jlink for windows", self.base_args("windows-x64") + ["--jlink-modules", "java.base"],
             "--jlink-modules makes a runtime for this machine only"),
            ("runtime and jlink", base + ["--runtime", not_a_runtime, "--jlink-modules", "java.base"],
             "not allowed with argument"),
            ("launcher missing", self.replaced(base, "--launcher", self.inputs / "none"), "launcher not found"),
            ("launcher of another format", self.replaced(base, "--launcher", fake_launcher(self.tmp, "windows-x64")),
             "is not a Linux (ELF) executable"),
            ("launcher of another machine", self.replaced(self.base_args("windows-arm64"), "--launcher",
                                                          fake_launcher(self.tmp, "windows-x64")),
             "built for another machine"),
            ("utf8 for linux", base + ["--utf8"], "on Linux the launcher takes the locale's encoding"),
            ("utf8 with the default launcher", self.base_args("windows-x64") + ["--utf8"],
             "is not the UTF-8 variant"),
            ("duplicate file names", base + ["--jar", self.tmp / "launcher-linux", "--jar", self.jar("launcher-linux")],
             "the same file name"),
            ("missing required option", self.without(base, "--name"), "the following arguments are required: --name"),
            ("unknown option", base + ["--frobnicate"], "unrecognized arguments: --frobnicate"),
        ]

    def test_refusals(self):
        self.assert_each_refused(self.refusals())

    def test_existing_non_empty_output_is_kept_without_replace(self):
        root = self.out / "App"
        root.mkdir()
        (root / "mine.txt").write_text("keep me")
        result = run_make_image(*self.base_args())
        self.assertEqual(result.returncode, 1)
        self.assertIn("exists and is not empty (give --replace to replace it)", result.stderr)
        self.assertEqual(sorted(p.name for p in root.iterdir()), ["mine.txt"])
        self.assertEqual(self.leftovers(), ["App"])

    def test_output_that_is_a_file_is_refused(self):
        (self.out / "App").write_text("a file")
        result = run_make_image(*self.base_args(), "--replace")
        self.assertEqual(result.returncode, 1)
        self.assertIn("exists and is not a directory", result.stderr)
        self.assertEqual((self.out / "App").read_text(), "a file")

    def unlinkable_module_args(self):
        """An application module that jlink accepts by name but cannot link: it needs a module that no one has."""
        broken = write_module_jar(self.inputs / "broken.jar", "broken", requires=["no.such.module"])
        return ["--jar", broken, "--jlink-modules", "broken"]

    def test_failure_while_building_leaves_no_half_written_image(self):
        # jlink fails after the launcher, the JAR and the configuration are already in the staging directory.
        result = run_make_image(*self.base_args(), *self.unlinkable_module_args())
        self.assertEqual(result.returncode, 1)
        self.assertIn("jlink failed", result.stderr)
        self.assertIn("Module no.such.module not found, required by broken", result.stderr)
        self.assertNotIn("\tat ", result.stderr)
        self.assertEqual(self.leftovers(), [])

    def test_failure_while_replacing_keeps_the_old_image(self):
        root = self.out / "App"
        root.mkdir()
        (root / "old.txt").write_text("old image")
        result = run_make_image(*self.base_args(), *self.unlinkable_module_args(), "--replace")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(sorted(p.name for p in root.iterdir()), ["old.txt"])
        self.assertEqual(self.leftovers(), ["App"])


class StartCheckTest(TempDirTest):
    """What would fail only when the user starts the image is refused, with exit code 1 and nothing left
    behind; what cannot be checked yet is named in a note."""

    def runtime(self, name, target="linux", library=None, modules=("java.base",)):
        """A runtime whose Java launcher library starts with LIBRARY (default: the header that TARGET needs)
        and whose release file lists MODULES (None: no MODULES line)."""
        root = self.inputs / name
        path = root / ("lib/libjli.so" if target == "linux" else "bin/jli.dll")
        path.parent.mkdir(parents=True)
        if library is None:
            library = HOST_ELF_HEADER if target == "linux" else pe_header(make_image.PE_MACHINES[target])
        path.write_bytes(library)
        release = 'JAVA_VERSION="17.0.15"\n'
        if modules is not None:
            release += 'MODULES="' + " ".join(modules) + '"\n'
        (root / "release").write_text(release)
        return root

    def image_args(self, target, *args):
        return ["--name", "App", "--target", target, "--launcher", fake_launcher(self.tmp, target), *args,
                "--output", self.out / "App"]

    def fixtures(self):
        """The application pieces that the tables combine."""
        f = {"jar": self.jar("app.jar"), "splash": self.inputs / "splash.png"}
        f["splash"].write_bytes(b"\x89PNG")
        f["no-main"] = write_jar(self.inputs / "no-main.jar", main_class=None)
        f["not-a-zip"] = self.jar("not-a-zip.jar", b"PK\x03\x04 not a ZIP archive")
        f["wrong-main"] = write_jar(self.inputs / "wrong-main.jar", main_class="hello.Other")
        f["lib"] = write_jar(self.inputs / "lib.jar", main_class=None, classes=("tool.Main",))
        f["module-without-main"] = write_module_jar(self.inputs / "nomain.jar", "nomain")
        f["module"] = write_module_jar(self.inputs / "hello-module.jar", "hello", main_class="hello.Main")
        f["swing"] = write_module_jar(self.inputs / "swing.jar", "swing", requires=["java.desktop"],
                                      main_class="hello.Main")
        f["front"] = write_module_jar(self.inputs / "front.jar", "front", requires=["swing"], main_class="hello.Main")
        f["compile-only"] = write_module_jar(self.inputs / "tool.jar", "tool", main_class="hello.Main",
                                             requires=[("java.desktop", make_image.REQUIRES_STATIC_PHASE)])
        f["automatic"] = write_jar(self.inputs / "auto-lib-1.2.jar", main_class=None)
        f["tool-module"] = write_module_jar(self.inputs / "tool-module.jar", "tool", classes=("tool.Main",))
        return f

    def refusals(self):
        f = self.fixtures()
        main_jar = ["--jar", f["jar"], "--main-jar", "app.jar"]
        other_machine = 183 if host_elf_machine() != 183 else 62
        base = self.runtime("base")
        no_jli = self.inputs / "no-jli"
        no_jli.mkdir()
        (no_jli / "release").write_text('MODULES="java.base"\n')
        processor = "is for another processor: its bin\\jli.dll is for "
        return [
            ("windows-arm64 image, x64 runtime",
             self.image_args("windows-arm64", *main_jar, "--runtime",
                             self.runtime("x64", "windows-arm64", pe_header(0x8664))),
             processor + "x64 (PE machine 0x8664), and a windows-arm64 launcher loads only ARM64 (PE machine 0xAA64)"),
            ("windows-x64 image, ARM64 runtime",
             self.image_args("windows-x64", *main_jar, "--runtime",
                             self.runtime("arm64", "windows-x64", pe_header(0xAA64))),
             processor + "ARM64 (PE machine 0xAA64), and a windows-x64 launcher loads only x64 (PE machine 0x8664)"),
            ("windows-arm64 image, x86 runtime",
             self.image_args("windows-arm64", *main_jar, "--runtime",
                             self.runtime("x86", "windows-arm64", pe_header(0x14C))),
             processor + "x86 (PE machine 0x014C)"),
            ("jli.dll that is no PE file",
             self.image_args("windows-arm64", *main_jar, "--runtime",
                             self.runtime("not-pe", "windows-arm64", b"MZ but nothing more")),
             "jli.dll is not a Windows (PE) library"),
            ("Windows runtime without jli.dll", self.image_args("windows-arm64", *main_jar, "--runtime", no_jli),
             "is not a Java runtime for windows-arm64: it has no bin\\jli.dll"),
            ("Linux runtime of another machine",
             self.image_args("linux", *main_jar, "--runtime",
                             self.runtime("other", library=elf_header(machine=other_machine))),
             "is for another processor: its lib/libjli.so is for " + ELF_MACHINE_NAMES[other_machine]),
            ("Linux runtime of another word size",
             self.image_args("linux", *main_jar, "--runtime",
                             self.runtime("other-class", library=elf_header(elf_class=3 - HOST_ELF_HEADER[4]))),
             "is for another processor: its lib/libjli.so is for "),
            ("libjli.so that is no ELF file",
             self.image_args("linux", *main_jar, "--runtime", self.runtime("not-elf", library=b"not a library")),
             "libjli.so is not a Linux (ELF) library"),
            ("misspelt main class", self.image_args("linux", "--jar", f["jar"], "--main-class", "hello.Mian"),
             "the main class hello.Mian is not there (looked for hello/Mian.class in: app.jar)"),
            ("main class left off the class path",
             self.image_args("linux", "--jar", f["jar"], "--jar", f["lib"], "--main-class", "tool.Main",
                             "--class-path", "app.jar"),
             "it is in lib.jar, which the class path leaves out"),
            ("main class in a module that no JVM option adds",
             self.image_args("linux", "--jar", f["jar"], "--jar", f["tool-module"], "--main-class", "tool.Main",
                             "--class-path", "app.jar", "--module-path", "tool-module.jar"),
             "it is in tool-module.jar, which the class path leaves out"),
            ("main JAR without Main-Class",
             self.image_args("linux", "--jar", f["no-main"], "--main-jar", "no-main.jar"),
             "has no Main-Class in its manifest (META-INF/MANIFEST.MF)"),
            ("main JAR that is no JAR",
             self.image_args("windows-x64", "--jar", f["not-a-zip"], "--main-jar", "not-a-zip.jar"),
             "is not a JAR file (a ZIP archive)"),
            ("main JAR whose Main-Class is not in it",
             self.image_args("linux", "--jar", f["wrong-main"], "--main-jar", "wrong-main.jar"),
             "names Main-Class hello.Other, which is in neither it nor its Class-Path"),
            ("main module that is nowhere",
             self.image_args("linux", "--jar", f["jar"], "--main-module", "hello", "--runtime", base),
             "lacks hello (the main module, which is not among the application's modules)"),
            ("main module without a main class",
             self.image_args("linux", "--jar", f["module-without-main"], "--main-module", "nomain"),
             "the main module nomain (" + str(f["module-without-main"]) + ") names no main class: its "
             "module-info.class has no ModuleMainClass; give --main-module nomain/CLASS"),
            ("automatic main module without Main-Class",
             self.image_args("windows-arm64", "--jar", f["automatic"], "--main-module", "auto.lib"),
             "it is an automatic module and its manifest has no Main-Class"),
            ("module-info.class that is cut short",
             self.image_args("linux", "--jar", write_jar(self.inputs / "cut.jar", main_class=None, entries={
                 "module-info.class": module_info_class("cut", main_class="hello.Main")[:40]}),
                             "--main-module", "cut"),
             "cannot read the module " + str(self.inputs / "cut.jar")),
            ("main class not in the main module",
             self.image_args("linux", "--jar", f["module"], "--main-module", "hello/hello.Other"),
             "the main class hello.Other is not in the main module hello"),
            ("module needing java.desktop, runtime of java.base",
             self.image_args("linux", "--jar", f["swing"], "--main-module", "swing", "--runtime", base),
             "lacks java.desktop (required by swing)"),
            ("module needing java.desktop through another one",
             self.image_args("linux", "--jar", f["swing"], "--jar", f["front"], "--main-module", "front",
                             "--runtime", base),
             "lacks java.desktop (required by swing)"),
            ("splash, Linux runtime of java.base",
             self.image_args("linux", *main_jar, "--splash", f["splash"], "--runtime", base),
             "lacks java.desktop (the splash screen needs it)"),
            ("splash, Windows runtime of java.base",
             self.image_args("windows-arm64", *main_jar, "--splash", f["splash"], "--runtime",
                             self.runtime("windows-base", "windows-arm64")),
             "lacks java.desktop (the splash screen needs it)"),
            ("jlink of an unknown module",
             self.image_args("linux", *main_jar, "--jlink-modules", "java.base,no.such.module"),
             "--jlink-modules names modules that are neither the JDK's"),
            ("jlink of an automatic module",
             self.image_args("linux", *main_jar, "--jar", f["automatic"], "--jlink-modules", "java.base,auto.lib"),
             "jlink links only modules with a module-info.class: auto.lib"),
            # Refused after jlink made the runtime in the image being built.
            ("splash, jlink runtime of java.base",
             self.image_args("linux", *main_jar, "--splash", f["splash"], "--jlink-modules", "java.base"),
             "the runtime that jlink made from --jlink-modules java.base lacks java.desktop (the splash screen "
             "needs it); add it to --jlink-modules"),
        ]

    def test_refusals(self):
        self.assert_each_refused(self.refusals())

    def accepted(self):
        """(what, arguments, the notes expected as parts of their text)"""
        f = self.fixtures()
        main_jar = ["--jar", f["jar"], "--main-jar", "app.jar"]
        base = self.runtime("base")
        desktop = self.runtime("desktop", modules=("java.base", "java.datatransfer", "java.desktop"))
        classes = self.inputs / "classes"
        (classes / "hello").mkdir(parents=True)
        (classes / "hello" / "Main.class").write_bytes(CLASS_BYTES)
        package_dir = self.inputs / "hello"
        package_dir.mkdir()
        (package_dir / "Main.class").write_bytes(CLASS_BYTES)
        start = write_jar(self.inputs / "start.jar", classes=(),
                          manifest="Manifest-Version: 1.0\nMain-Class: hello.\n Main\nClass-Path: lib/impl.jar\n"
                                   "  lib/extra.jar\n\n")
        lib = self.inputs / "lib"
        lib.mkdir()
        write_jar(lib / "impl.jar", main_class=None)
        write_jar(lib / "extra.jar", main_class=None, classes=("extra.X",))
        versioned = write_jar(self.inputs / "versioned.jar", classes=(),
                              entries={"META-INF/versions/11/hello/Main.class": CLASS_BYTES})
        mods = self.inputs / "mods"
        mods.mkdir()
        write_module_jar(mods / "hello.jar", "hello", main_class="hello.Main")
        linux_processor = make_image.elf_kind_text(make_image.elf_kind(fake_launcher(self.tmp, "linux")))
        return [
            ("Windows image without a runtime",
             self.image_args("windows-arm64", "--jar", f["jar"], "--main-module", "tool.app", "--splash", f["splash"]),
             ["not checked, as the image gets no runtime: bin\\jli.dll must be for ARM64 (PE machine 0xAA64)",
              "that the runtime holds tool.app (the main module, which is not among the application's modules)",
              "that the runtime holds java.desktop (the splash screen needs it)"]),
            # java.base, which every module requires, is in every runtime: no note for it.
            ("Windows image of a module without a runtime",
             self.image_args("windows-x64", "--jar", f["module"], "--main-module", "hello"),
             ["not checked, as the image gets no runtime: bin\\jli.dll must be for x64 (PE machine 0x8664)"]),
            ("Linux image without a runtime", self.image_args("linux", *main_jar),
             ["not checked, as the image gets no runtime: lib/libjli.so must be for " + linux_processor]),
            ("runtime whose release file lists no modules",
             self.image_args("linux", *main_jar, "--splash", f["splash"], "--runtime",
                             self.runtime("unlisted", modules=None)),
             ["not checked: whether the runtime holds java.desktop (the splash screen needs it); its release file "
              "lists no MODULES"]),
            ("class path entries outside the image",
             self.image_args("linux", "--jar", f["jar"], "--main-class", "tool.Main", "--class-path", "app.jar",
                             "--class-path", "/opt/shared/tool.jar", "--class-path", "later.jar", "--runtime", base),
             ["the entries /opt/shared/tool.jar, later.jar lie outside the image or are not in it yet"]),
            ("main class of the Java runtime",
             self.image_args("linux", "--jar", f["jar"], "--main-class", "jdk.tool.Main", "--runtime", base),
             ["not checked: the main class jdk.tool.Main, not in the application, may be one of the Java runtime's"]),
            ("main class of an application in a runtime namespace",
             self.image_args("linux", "--jar", write_jar(self.inputs / "javax.jar", classes=("javax.app.Main",)),
                             "--main-class", "javax.app.Main", "--runtime", base), []),
            ("x64 runtime for a windows-x64 image",
             self.image_args("windows-x64", *main_jar, "--splash", f["splash"], "--runtime",
                             self.runtime("win64", "windows-x64", modules=("java.base", "java.desktop"))), []),
            ("main class in a class directory",
             self.image_args("windows-x64", "--jar", classes, "--main-class", "hello.Main", "--class-path", "classes",
                             "--runtime", self.runtime("win64-base", "windows-x64")), []),
            ("main class in the application directory itself",
             self.image_args("linux", "--jar", package_dir, "--main-class", "hello/Main", "--class-path", ".",
                             "--runtime", base), []),
            ("main class in a JAR of the main JAR's Class-Path",
             self.image_args("linux", "--jar", start, "--jar", lib, "--main-jar", "start.jar", "--runtime", base), []),
            ("main class in a module that a JVM option adds",
             self.image_args("linux", "--jar", f["jar"], "--jar", f["tool-module"], "--main-class", "tool.Main",
                             "--class-path", "app.jar", "--module-path", "tool-module.jar",
                             "--java-option", "--add-modules=tool", "--runtime", base), []),
            ("main class in a multi-release JAR's versioned entries",
             self.image_args("linux", "--jar", versioned, "--main-class", "hello.Main", "--runtime", base), []),
            ("main module in a directory of modules",
             self.image_args("linux", "--jar", mods, "--main-module", "hello", "--module-path", "mods",
                             "--runtime", base), []),
            ("main module named with its class",
             self.image_args("linux", "--jar", f["module"], "--main-module", "hello/hello.Main",
                             "--runtime", base), []),
            ("automatic main module with Main-Class",
             self.image_args("linux", "--jar", f["jar"], "--main-module", "app", "--runtime", base), []),
            ("module needing java.desktop, runtime that holds it",
             self.image_args("linux", "--jar", f["swing"], "--jar", f["front"], "--main-module", "front",
                             "--runtime", desktop), []),
            ("module needing java.desktop at compile time only",
             self.image_args("linux", "--jar", f["compile-only"], "--main-module", "tool", "--runtime", base), []),
            ("main module of the runtime",
             self.image_args("linux", "--jar", f["jar"], "--main-module", "jdk.jshell", "--runtime",
                             self.runtime("jshell", modules=("java.base", "jdk.jshell"))), []),
            ("splash, runtime with java.desktop",
             self.image_args("linux", *main_jar, "--splash", f["splash"], "--runtime", desktop), []),
        ]

    def test_accepted_requests_and_their_notes(self):
        for what, args, notes in self.accepted():
            with self.subTest(what):
                result = run_make_image(*args, "--replace")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.strip(), str(self.out / "App"))
                given = [line for line in result.stderr.splitlines()
                         if line.startswith("make-image: note: not checked")]
                self.assertEqual(len(given), len(notes), result.stderr)
                for note in notes:
                    self.assertTrue(any(note in line for line in given), f"{note!r} not in:\n{result.stderr}")

    def test_automatic_module_names(self):
        for file_name, manifest, name in (("foo-bar-1.2.3.jar", None, "foo.bar"), ("lib_2x.jar", None, "lib.2x"),
                                          ("a..b-.jar", None, "a.b"), ("x-1.jar", None, "x"),
                                          ("whatever-2.0.jar", "Automatic-Module-Name: com.example.w\n",
                                           "com.example.w")):
            with self.subTest(file_name):
                path = write_jar(self.inputs / file_name, main_class=None,
                                 manifest=None if manifest is None else "Manifest-Version: 1.0\n" + manifest + "\n")
                module = make_image.read_module(path)
                self.assertEqual((module.name, module.explicit), (name, False))

    def test_jlink_links_the_applications_own_module(self):
        _, modular = compile_hello(self.tmp)
        # The module-info.class that javac wrote: module hello, requiring java.base, without a main class.
        module = make_image.read_module(modular)
        self.assertEqual((module.name, module.explicit, module.main_class), ("hello", True, None))
        self.assertEqual([name for name, _ in module.requires], ["java.base"])
        root = self.out / "App"
        result = run_make_image(*self.image_args("linux", "--jar", modular, "--main-module", "hello/hello.Main",
                                                 "--jlink-modules", "hello"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(make_image.runtime_modules(root / "runtime"), {"java.base", "hello"})
        self.assertNotIn("note: not checked", result.stderr)
        refused = run_make_image(*self.image_args("linux", "--jar", modular, "--main-module", "hello",
                                                  "--jlink-modules", "hello"), "--replace")
        self.assertEqual(refused.returncode, 1)
        self.assertIn("its module-info.class has no ModuleMainClass", refused.stderr)


def compile_hello(directory):
    """The hello sample as a plain JAR and as a modular JAR (module hello)."""
    classes = directory / "classes"
    sources = sorted(str(p) for p in HELLO_SOURCES.rglob("*.java"))
    subprocess.run(["javac", "--release", "11", "-d", str(classes), *sources], check=True)
    plain = directory / "hello.jar"
    subprocess.run(["jar", "--create", "--file", str(plain), "--main-class", "hello.Main", "-C", str(classes), "."],
                   check=True)
    module_sources = directory / "module-src"
    module_sources.mkdir()
    (module_sources / "module-info.java").write_text("module hello { exports hello; }\n")
    module_classes = directory / "module-classes"
    subprocess.run(["javac", "--release", "11", "-d", str(module_classes),
                    str(module_sources / "module-info.java"), *sources], check=True)
    modular = directory / "hello-module.jar"
    subprocess.run(["jar", "--create", "--file", str(modular), "-C", str(module_classes), "."], check=True)
    return plain, modular


@unittest.skipUnless(LINUX_LAUNCHER.is_file(),
                     f"the Linux launcher {LINUX_LAUNCHER} is not built (cmake --preset linux && "
                     f"cmake --build --preset linux)")
class LinuxImageStartTest(unittest.TestCase):
    """Images made for linux start the hello sample through the real launcher and a jlink runtime."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="make-image-e2e-"))
        try:
            cls.plain_jar, cls.modular_jar = compile_hello(cls.tmp)
            cls.runtime = cls.tmp / "runtime"
            subprocess.run(["jlink", "--add-modules", "java.base", "--output", str(cls.runtime),
                            "--strip-debug", "--no-header-files", "--no-man-pages"], check=True)
        except BaseException:
            shutil.rmtree(cls.tmp, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def make(self, name, *args):
        root = self.tmp / "images" / name
        root.parent.mkdir(exist_ok=True)
        result = run_make_image("--name", name, "--target", "linux", "--launcher", LINUX_LAUNCHER,
                                "--runtime", self.runtime, "--output", root, "--replace", *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return root

    def start(self, root, name, *args, debug=False, extra_env=None):
        env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "TARVIK_DEBUG")}
        env["LC_ALL"] = "C.UTF-8"  # the sample prints non-ASCII arguments in the locale's encoding
        if debug:
            env["TARVIK_DEBUG"] = "true"
        env.update(extra_env or {})
        return subprocess.run([str(root / name), *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, timeout=120)

    def expected_output(self, root, name, args, class_path):
        lines = [f"arg[{i}]: [{a}]" for i, a in enumerate(args)]
        lines += [f"tarvik.app-path: [{root / name}]", f"java.class.path: [{class_path}]",
                  f"LD_LIBRARY_PATH: [{root / 'app'}]"]
        return "\n".join(lines) + "\n"

    def test_main_jar_image_passes_arguments_exactly(self):
        root = self.make("Hello", "--jar", self.plain_jar, "--main-jar", "hello.jar")
        args = ["one", "two words", "$HOME", "a\\b", "${APPDIR}", "grüße"]
        result = self.start(root, "Hello", *args)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout.decode("utf-8"),
                         self.expected_output(root, "Hello", args, root / "app" / "hello.jar"))

    def test_configured_arguments_and_options_survive_macro_expansion(self):
        defaults = ["$HOME", "\\\\server\\share", "a\\$b", "x=y", "--exit=0"]
        root = self.make("Defaults", "--jar", self.plain_jar, "--main-class", "hello.Main",
                         *[w for a in defaults for w in ("--argument", a)])
        result = self.start(root, "Defaults")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout.decode("utf-8"),
                         self.expected_output(root, "Defaults", defaults, root / "app" / "hello.jar"))

    def test_module_image_runs_the_main_module(self):
        root = self.make("HelloModule", "--jar", self.modular_jar, "--main-module", "hello/hello.Main")
        result = self.start(root, "HelloModule", "m")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout.decode("utf-8"), self.expected_output(root, "HelloModule", ["m"], ""))

    def test_exit_code_of_the_application_is_the_launchers(self):
        root = self.make("Exit", "--jar", self.plain_jar, "--main-jar", "hello.jar")
        self.assertEqual(self.start(root, "Exit", "--exit=3").returncode, 3)

    def test_package_name_selects_the_per_user_configuration(self):
        root = self.make("Pkg", "--jar", self.plain_jar, "--main-jar", "hello.jar", "--argument", "from-image",
                         "--package", "com.example.hello")
        config_home = self.tmp / "config-home"
        user_dir = config_home / "com.example.hello"
        user_dir.mkdir(parents=True)
        user_cfg = (root / "app" / "Pkg.cfg").read_text().replace("arguments=from-image", "arguments=from-user")
        (user_dir / "Pkg.cfg").write_text(user_cfg)
        result = self.start(root, "Pkg", extra_env={"XDG_CONFIG_HOME": str(config_home)})
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertTrue(result.stdout.decode("utf-8").startswith("arg[0]: [from-user]\n"), result.stdout)

    def test_module_linked_into_the_runtime_starts(self):
        # jlink takes the application's own module from its --jar; the image starts it from the runtime.
        root = self.tmp / "images" / "Linked"
        root.parent.mkdir(exist_ok=True)
        result = run_make_image("--name", "Linked", "--target", "linux", "--launcher", LINUX_LAUNCHER,
                                "--jar", self.modular_jar, "--main-module", "hello/hello.Main",
                                "--jlink-modules", "hello", "--output", root, "--replace")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('MODULES="java.base hello"', (root / "runtime" / "release").read_text())
        started = self.start(root, "Linked", "linked")
        self.assertEqual(started.returncode, 0, started.stderr.decode(errors="replace"))
        self.assertEqual(started.stdout.decode("utf-8"), self.expected_output(root, "Linked", ["linked"], ""))

    def test_restart_happens_unless_the_image_forbids_it(self):
        for name, extra, restarts in (("Restart", [], 1), ("NoRestart", ["--no-restart"], 0)):
            with self.subTest(name):
                root = self.make(name, "--jar", self.plain_jar, "--main-jar", "hello.jar", *extra)
                result = self.start(root, name, debug=True)
                log = result.stderr.decode("utf-8", errors="replace")
                self.assertEqual(result.returncode, 0, log)
                self.assertEqual(log.count(f"execv({root / name})"), restarts, log)
                self.assertEqual(log.count("Entering app::launch"), 1 + restarts, log)
                # Either way the application sees the application directory in the variable.
                self.assertIn(f"LD_LIBRARY_PATH: [{root / 'app'}]\n", result.stdout.decode("utf-8"))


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


@unittest.skipUnless(WINDOWS_LAUNCHER.is_file() and (WINDOWS_STANDIN_RUNTIME / "bin" / "jli.dll").is_file()
                     and READ_EXE_IDENTITY.is_file(),
                     f"the {WINDOWS_PRESET} launcher or its stand-in runtime is not built under {REPO / 'build'} "
                     f"(cmake --preset {WINDOWS_PRESET} && cmake --build --preset {WINDOWS_PRESET})")
class WindowsImageStartTest(unittest.TestCase):
    """A windows-x64 image started under Wine hands the configured values to JLI_Launch exactly."""

    def setUp(self):
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="make-image-wine-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def launch_arguments(self, root, name, arguments=()):
        return [argument.decode("ascii") for argument in self.launch_argument_bytes(root, name, arguments)]

    def launch_argument_bytes(self, root, name, arguments=()):
        report = self.tmp / "report.txt"
        env = dict(os.environ, STANDIN_REPORT_FILE=windows_path(report))
        env.pop("TARVIK_DEBUG", None)
        # Wine takes its ANSI code page from the locale: Windows-1252.
        env["LC_ALL"] = "C.UTF-8"
        result = subprocess.run([*WINE_RUN, str(root / f"{name}.exe"), *arguments], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        facts = dict(line.split("=", 1) for line in report.read_text().splitlines())
        return [bytes.fromhex(facts[f"argv.{i}"]) for i in range(int(facts["argc"]))]

    def test_utf8_image_hands_over_every_character_and_the_ansi_one_the_code_page(self):
        jar = self.tmp / "hello.jar"
        write_jar(jar)
        utf8 = "\u00e4\u4e2d".encode("utf-8")
        for options, expected in (([], utf8), (["--utf8"], utf8), (["--ansi"], b"\xe4?")):
            with self.subTest(options=options):
                root = self.tmp / f"Hello-{'-'.join(options)}"
                # Without --launcher: the build's own launcher of the chosen kind; UTF-8 is the default.
                result = run_make_image("--name", "Hello", "--target", WINDOWS_PRESET, *options,
                                        "--jar", jar, "--main-jar", "hello.jar", "--runtime", WINDOWS_STANDIN_RUNTIME,
                                        "--no-restart", "--output", root)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.launch_argument_bytes(root, "Hello", ["\u00e4\u4e2d"])[-1], expected)

    def test_configured_values_reach_jli_launch(self):
        jar = self.tmp / "hello.jar"
        write_jar(jar)
        options = ["-Dprice=$5", "-Dshare=\\\\server\\$share", "-Dempty="]
        arguments = ["$HOME", "C:\\dir\\", "a\\$b", "x=y", "${APPDIR}"]
        root = self.tmp / "Hello"
        result = run_make_image("--name", "Hello", "--target", WINDOWS_PRESET, "--launcher", WINDOWS_LAUNCHER,
                                "--jar", jar, "--main-jar", "hello.jar", "--runtime", WINDOWS_STANDIN_RUNTIME,
                                "--no-restart", *[w for o in options for w in ("--java-option", o)],
                                *[w for a in arguments for w in ("--argument", a)], "--output", root)
        self.assertEqual(result.returncode, 0, result.stderr)
        launcher = windows_path(root / "Hello.exe")
        self.assertEqual(self.launch_arguments(root, "Hello"),
                         [launcher, *options, "-Dtarvik.app-path=" + launcher,
                          "-jar", windows_path(root / "app" / "hello.jar"), *arguments])

    def test_runtime_of_the_other_windows_processor_is_refused(self):
        # The build's own launcher and its stand-in runtime were accepted above; the same launcher with a
        # runtime of the other Windows processor is refused before anything is written.
        jar = write_jar(self.tmp / "hello.jar")
        other = 0xAA64 if WINDOWS_PRESET == "windows-x64" else 0x8664
        runtime = self.tmp / "other-runtime"
        (runtime / "bin").mkdir(parents=True)
        (runtime / "bin" / "jli.dll").write_bytes(pe_header(other))
        result = run_make_image("--name", "Hello", "--target", WINDOWS_PRESET, "--jar", jar, "--main-jar", "hello.jar",
                                "--runtime", runtime, "--output", self.tmp / "Hello")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"its bin\\jli.dll is for {make_image.pe_machine_text(other)}, and a {WINDOWS_PRESET} "
                      f"launcher loads only {make_image.pe_machine_text(make_image.PE_MACHINES[WINDOWS_PRESET])}",
                      result.stderr)
        self.assertEqual(sorted(p.name for p in self.tmp.iterdir()), ["hello.jar", "other-runtime"])

    def read_identity(self, exe):
        """What Windows reads of EXE: version block, icon images and the icon as loaded, as a dictionary."""
        env = dict(os.environ, LC_ALL="C.UTF-8")
        # It always prints first, so a run without output is one that Wine did not start (wine-run
        # says so and fails it).
        result = subprocess.run([*WINE_RUN, "--test-program", str(READ_EXE_IDENTITY), windows_path(exe)], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        output = result.stdout.decode("utf-8")
        self.assertEqual(result.returncode, 0, output + result.stderr.decode(errors="replace"))
        return dict(line.split("=", 1) for line in output.splitlines())

    def check_pe(self, exe, subsystem="gui", code_page="UTF-8"):
        machine = {"windows-x64": "AMD64", "windows-arm64": "ARM64"}[WINDOWS_PRESET]
        result = subprocess.run([sys.executable, str(REPO / "tests" / "inspection" / "check-pe.py"), str(exe),
                                 "--readobj", READOBJ, "--machine", machine, "--subsystem", subsystem,
                                 "--exports", "jvmLauncherGetAPI", "--resources", "manifest", "icon",
                                 "--active-code-page", code_page, "--system-imports-only", "--no-debug-info"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_an_image_made_with_only_its_name_says_its_name(self):
        jar = self.tmp / "hello.jar"
        write_jar(jar)
        root = self.tmp / "Hello"
        result = run_make_image("--name", "Hello", "--target", WINDOWS_PRESET, "--jar", jar, "--main-jar",
                                "hello.jar", "--runtime", WINDOWS_STANDIN_RUNTIME, "--no-restart", "--output", root)
        self.assertEqual(result.returncode, 0, result.stderr)
        facts = self.read_identity(root / "Hello.exe")
        self.assertEqual({k: v for k, v in facts.items() if k.startswith(("string.", "fixed."))}, {
            "string.FileDescription": "Hello", "string.ProductName": "Hello", "string.InternalName": "Hello",
            "string.OriginalFilename": "Hello.exe", "string.FileVersion": "1.0", "string.ProductVersion": "1.0",
            "fixed.file": "1.0.0.0", "fixed.product": "1.0.0.0"})
        # The launcher's icon, as the build made it.
        self.assertEqual(facts["extract.count"], "1")
        self.assertEqual(facts["icon.count"], str(len(ExeReadBack(default_windows_launcher()).icon_images())))
        self.check_pe(root / "Hello.exe")
        assert_same_program(self, default_windows_launcher(), root / "Hello.exe")
        self.assertEqual(self.launch_arguments(root, "Hello", ["one"])[-1], "one")

    def test_the_given_identity_and_icon_are_what_windows_reads(self):
        jar = self.tmp / "hello.jar"
        write_jar(jar)
        images = [(size, size, 32, pe_fixture.bitmap_icon_image(size, bgra)) for size, bgra in ICON_COLOURS.items()]
        images.append((256, 256, 32, pe_fixture.png_image(256, 256, b"\x30\x20\x10\xff" * 256 * 256)))
        icon = self.tmp / "app.ico"
        icon.write_bytes(pe_fixture.ico_file(images))
        root = self.tmp / "Hello"
        result = run_make_image("--name", "Hello World", "--target", WINDOWS_PRESET, "--jar", jar,
                                "--main-jar", "hello.jar", "--runtime", WINDOWS_STANDIN_RUNTIME, "--no-restart",
                                "--icon", icon, "--app-version", "4.3.2.1", "--vendor", "Grüße & Co.",
                                "--description", "Hello, 世界", "--copyright", "© 2026 Grüße & Co.", "--output", root)
        self.assertEqual(result.returncode, 0, result.stderr)
        exe = root / "Hello World.exe"
        facts = self.read_identity(exe)
        self.assertEqual({k: v for k, v in facts.items() if k.startswith(("string.", "fixed."))}, {
            "string.FileDescription": "Hello, 世界", "string.ProductName": "Hello World",
            "string.CompanyName": "Grüße & Co.", "string.LegalCopyright": "© 2026 Grüße & Co.",
            "string.InternalName": "Hello World", "string.OriginalFilename": "Hello World.exe",
            "string.FileVersion": "4.3.2.1", "string.ProductVersion": "4.3.2.1",
            "fixed.file": "4.3.2.1", "fixed.product": "4.3.2.1"})
        self.assertEqual((facts["translation"], facts["extract.count"], facts["icon.count"]),
                         ("040904B0", "1", str(len(images))))
        for index, (width, height, bits, data) in enumerate(images):
            self.assertEqual(facts[f"icon.{index}"], f"{width} {height} {bits} {len(data)} {fnv1a(data):016x}")
        # Drawn at each size, the icon is the image of that size: its middle pixel has that image's colour.
        colours = {size: int.from_bytes(bgra, "little") for size, bgra in ICON_COLOURS.items()}
        colours[256] = 0xFF302010  # the PNG pixel R=30 G=20 B=10
        for size, colour in colours.items():
            self.assertEqual(facts[f"loaded.{size}"], f"{size} {size} {colour:08x}")
        self.check_pe(exe)
        assert_same_program(self, default_windows_launcher(), exe)
        self.assertEqual(self.launch_arguments(root, "Hello World", ["two"])[-1], "two")

    def test_an_icon_that_grows_the_resources_leaves_a_program_that_starts(self):
        # The relocations (and on x64 the debug link) move behind the grown resources, unchanged, and the
        # relocation directory follows them; the program still starts.
        jar = self.tmp / "hello.jar"
        write_jar(jar)
        icon, images = test_icon_file(self.tmp)
        root = self.tmp / "Big"
        result = run_make_image("--name", "Big", "--target", WINDOWS_PRESET, "--jar", jar, "--main-jar", "hello.jar",
                                "--runtime", WINDOWS_STANDIN_RUNTIME, "--no-restart", "--icon", icon, "--output", root)
        self.assertEqual(result.returncode, 0, result.stderr)
        launcher, exe = default_windows_launcher(), root / "Big.exe"
        before = {s["name"]: s["rva"] for s in pe_fixture.section_table(launcher.read_bytes())}
        after = {s["name"]: s["rva"] for s in pe_fixture.section_table(exe.read_bytes())}
        self.assertGreater(after[".reloc"], before[".reloc"])
        assert_same_program(self, launcher, exe)
        self.check_pe(exe)
        facts = self.read_identity(exe)
        for index, (width, height, bits, data) in enumerate(images):
            self.assertEqual(facts[f"icon.{index}"], f"{width} {height} {bits} {len(data)} {fnv1a(data):016x}")
        self.assertEqual(self.launch_arguments(root, "Big", ["three"])[-1], "three")


def fnv1a(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def default_windows_launcher():
    return make_image.default_launcher(WINDOWS_PRESET)


CONSOLE_LAUNCHERS = [make_image.default_launcher(WINDOWS_PRESET, ansi=ansi, console=True) for ansi in (False, True)]


@unittest.skipUnless(all(p.is_file() for p in CONSOLE_LAUNCHERS) and READ_EXE_IDENTITY.is_file()
                     and (WINDOWS_STANDIN_RUNTIME / "bin" / "jli.dll").is_file(),
                     f"the {WINDOWS_PRESET} console launchers or the test programs are not built under "
                     f"{REPO / 'build'}")
class WindowsConsoleImageTest(unittest.TestCase):
    """--console images take the build's console launchers, get the application's identity and start."""

    setUp = WindowsImageStartTest.setUp
    launch_argument_bytes = WindowsImageStartTest.launch_argument_bytes
    read_identity = WindowsImageStartTest.read_identity
    check_pe = WindowsImageStartTest.check_pe

    def test_console_images_of_both_code_pages(self):
        jar = self.tmp / "tool.jar"
        write_jar(jar)
        for options, launcher, code_page, expected in (
                (["--console"], CONSOLE_LAUNCHERS[0], "UTF-8", "\u00e4\u4e2d".encode("utf-8")),
                (["--console", "--ansi"], CONSOLE_LAUNCHERS[1], "none", b"\xe4?")):
            with self.subTest(options=options):
                root = self.tmp / "-".join(options)
                result = run_make_image("--name", "Tool", "--target", WINDOWS_PRESET, *options, "--jar", jar,
                                        "--main-jar", "tool.jar", "--runtime", WINDOWS_STANDIN_RUNTIME,
                                        "--no-restart", "--output", root)
                self.assertEqual(result.returncode, 0, result.stderr)
                exe = root / "Tool.exe"
                self.check_pe(exe, subsystem="console", code_page=code_page)
                assert_same_program(self, launcher, exe)
                facts = self.read_identity(exe)
                self.assertEqual((facts["string.ProductName"], facts["string.OriginalFilename"]),
                                 ("Tool", "Tool.exe"))
                self.assertEqual(self.launch_argument_bytes(root, "Tool", ["\u00e4\u4e2d"])[-1], expected)
