"""Windows images started under Wine with the stand-in runtime."""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import pe_fixture

from imagetest import (CONSOLE_LAUNCHERS, ExeReadBack, ICON_COLOURS, READOBJ, READ_EXE_IDENTITY, REPO,
                       WINDOWS_LAUNCHER, WINDOWS_PRESET, WINDOWS_STANDIN_RUNTIME, WINE_RUN,
                       assert_same_program, check_pe, default_windows_launcher, fnv1a, pe_header,
                       run_make_image, icon_file_fixture, windows_path, write_jar)
from makeimage import binaries, common


@unittest.skipUnless(WINDOWS_LAUNCHER.is_file() and (WINDOWS_STANDIN_RUNTIME / "bin" / "jli.dll").is_file()
                     and READ_EXE_IDENTITY.is_file(),
                     f"the {WINDOWS_PRESET} launcher or its stand-in runtime is not built under {REPO / 'build'} "
                     f"(cmake --preset {WINDOWS_PRESET} && cmake --build --preset {WINDOWS_PRESET})")
class WindowsImageStartTest(unittest.TestCase):
    """A windows-x64 image started under Wine hands the configured values to JLI_Launch exactly."""

    def setUp(self):
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="make-image-wine-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        # The stand-in runtime as a runtime is laid out: with a bin\server\jvm.dll, which make-image requires
        # of every runtime and the launcher loads (never calls) only for a splash screen.
        self.runtime = self.tmp / "runtime"
        shutil.copytree(WINDOWS_STANDIN_RUNTIME, self.runtime)
        (self.runtime / "bin" / "server").mkdir()
        shutil.copyfile(WINDOWS_STANDIN_RUNTIME / "bin" / "jli.dll", self.runtime / "bin" / "server" / "jvm.dll")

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
                                        "--jar", jar, "--main-jar", "hello.jar", "--runtime", self.runtime,
                                        "--no-restart", "--output", root)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.launch_argument_bytes(root, "Hello", ["\u00e4\u4e2d"])[-1], expected)

    def test_configured_values_reach_jli_launch(self):
        jar = self.tmp / "hello.jar"
        write_jar(jar)
        # Given as configuration values: the launcher expands their macros and escapes.
        options = ["-Dprice=\\$5", "-Dhome=$APPDIR\\data", "-Dshare=\\\\\\\\server\\share", "-Dempty="]
        arguments = ["\\$HOME", "C:\\dir\\", "a\\$b", "x=y", "${APPDIR}", "$ROOTDIR", "$$ROOTDIR"]
        root = self.tmp / "Hello"
        result = run_make_image("--name", "Hello", "--target", WINDOWS_PRESET, "--launcher", WINDOWS_LAUNCHER,
                                "--jar", jar, "--main-jar", "hello.jar", "--runtime", self.runtime,
                                "--no-restart", *[w for o in options for w in ("--java-option", o)],
                                *[w for a in arguments for w in ("--argument", a)], "--output", root)
        self.assertEqual(result.returncode, 0, result.stderr)
        launcher = windows_path(root / "Hello.exe")
        app, image = windows_path(root / "app"), windows_path(root)
        self.assertEqual(self.launch_arguments(root, "Hello"),
                         [launcher, "-Dprice=$5", f"-Dhome={app}\\data", "-Dshare=\\\\server\\share", "-Dempty=",
                          "-Dtarvik.app-path=" + launcher, "-jar", windows_path(root / "app" / "hello.jar"),
                          "$HOME", "C:\\dir\\", "a$b", "x=y", app, image, "$" + image])

    def test_runtime_of_the_other_windows_processor_is_refused(self):
        # The build's own launcher and its stand-in runtime were accepted above; the same launcher with a
        # runtime of the other Windows processor is refused before anything is written.
        jar = write_jar(self.tmp / "hello.jar")
        other = 0xAA64 if WINDOWS_PRESET == "windows-x64" else 0x8664
        runtime = self.tmp / "other-runtime"
        (runtime / "bin").mkdir(parents=True)
        (runtime / "bin" / "jli.dll").write_bytes(pe_header(other))
        (runtime / "bin" / "server").mkdir()
        (runtime / "bin" / "server" / "jvm.dll").write_bytes(pe_header(other))
        result = run_make_image("--name", "Hello", "--target", WINDOWS_PRESET, "--jar", jar, "--main-jar", "hello.jar",
                                "--runtime", runtime, "--output", self.tmp / "Hello")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"its bin\\jli.dll is for {binaries.pe_machine_text(other)}, and a {WINDOWS_PRESET} "
                      f"launcher loads only {binaries.pe_machine_text(common.PE_MACHINES[WINDOWS_PRESET])}",
                      result.stderr)
        self.assertEqual(sorted(p.name for p in self.tmp.iterdir()), ["hello.jar", "other-runtime", "runtime"])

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
                                "hello.jar", "--runtime", self.runtime, "--no-restart", "--output", root)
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
                                "--main-jar", "hello.jar", "--runtime", self.runtime, "--no-restart",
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
        icon, images = icon_file_fixture(self.tmp)
        root = self.tmp / "Big"
        result = run_make_image("--name", "Big", "--target", WINDOWS_PRESET, "--jar", jar, "--main-jar", "hello.jar",
                                "--runtime", self.runtime, "--no-restart", "--icon", icon, "--output", root)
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
                                        "--main-jar", "tool.jar", "--runtime", self.runtime,
                                        "--no-restart", "--output", root)
                self.assertEqual(result.returncode, 0, result.stderr)
                exe = root / "Tool.exe"
                self.check_pe(exe, subsystem="console", code_page=code_page)
                assert_same_program(self, launcher, exe)
                facts = self.read_identity(exe)
                self.assertEqual((facts["string.ProductName"], facts["string.OriginalFilename"]),
                                 ("Tool", "Tool.exe"))
                self.assertEqual(self.launch_argument_bytes(root, "Tool", ["\u00e4\u4e2d"])[-1], expected)
