"""Tests of tools/make-image: layout, configuration text, escaping, refusals, and a real start."""

import importlib.machinery
import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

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


def fake_launcher(directory, target, utf8=False):
    """A file with the executable header of TARGET, enough for make-image's format check; with
    UTF8, it also holds the manifest setting of the launcher's UTF-8 variant."""
    if target == "linux":
        content = b"\x7fELF" + bytes(60)
    else:
        machine = make_image.PE_MACHINES[target]
        content = bytearray(0x80)
        content[0:2] = b"MZ"
        content[0x3C:0x40] = (0x40).to_bytes(4, "little")
        content[0x40:0x44] = b"PE\0\0"
        content[0x44:0x46] = machine.to_bytes(2, "little")
        content = bytes(content)
    if utf8:
        content += (b'<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">'
                    b'UTF-8</activeCodePage>')
    path = pathlib.Path(directory) / (f"launcher-{target}" + ("-utf8" if utf8 else ""))
    path.write_bytes(content)
    return path


def fake_runtime(directory, target):
    root = pathlib.Path(directory) / f"runtime-{target}"
    library = root / ("lib/libjli.so" if target == "linux" else "bin/jli.dll")
    library.parent.mkdir(parents=True)
    library.write_bytes(b"jli")
    (root / "release").write_text('JAVA_VERSION="17"\n')
    return root


def run_make_image(*args):
    return subprocess.run([sys.executable, str(MAKE_IMAGE), *map(str, args)],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="make-image-test-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.inputs = self.tmp / "in"
        self.inputs.mkdir()
        self.out = self.tmp / "out"
        self.out.mkdir()

    def jar(self, name, content=b"PK\x03\x04 jar"):
        path = self.inputs / name
        path.write_bytes(content)
        return path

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
                    self.assertEqual((root / exe).read_bytes(), launcher.read_bytes())
                    self.assertTrue(os.access(root / exe, os.X_OK))
                    self.assertEqual(sorted(p.name for p in (root / "app").iterdir()),
                                     ["Hello.cfg", "a.jar", "b.jar"])
                    self.assertEqual((root / "app" / "a.jar").read_bytes(), b"PK\x03\x04 jar")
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
        main_jar.write_bytes(b"PK main")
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
                self.assertEqual((root / "Hello.exe").read_bytes(), launcher.read_bytes())
                # The configuration is the same for both launchers.
                self.assertEqual((root / "app" / "Hello.cfg").read_text(),
                                 "[Application]\napp.mainjar=$APPDIR\\a.jar\n\n[JavaOptions]\n\n[ArgOptions]\n")

    def test_utf8_takes_the_utf8_launcher_of_the_build_by_default(self):
        for target in ("windows-x64", "windows-arm64"):
            with self.subTest(target=target):
                self.assertEqual(make_image.default_launcher(target, utf8=True),
                                 REPO / "build" / target / "bin" / "applauncher-utf8.exe")
                self.assertEqual(make_image.default_launcher(target),
                                 REPO / "build" / target / "bin" / "applauncher.exe")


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
        for what, args, message in self.refusals():
            with self.subTest(what):
                result = run_make_image(*args)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(self.leftovers(), [])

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

    def test_failure_while_building_leaves_no_half_written_image(self):
        # jlink fails after the launcher, the JAR and the configuration are already in the staging directory.
        result = run_make_image(*self.base_args(), "--jlink-modules", "no.such.module")
        self.assertEqual(result.returncode, 1)
        self.assertIn("jlink failed", result.stderr)
        self.assertEqual(self.leftovers(), [])

    def test_failure_while_replacing_keeps_the_old_image(self):
        root = self.out / "App"
        root.mkdir()
        (root / "old.txt").write_text("old image")
        result = run_make_image(*self.base_args(), "--jlink-modules", "no.such.module", "--replace")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(sorted(p.name for p in root.iterdir()), ["old.txt"])
        self.assertEqual(self.leftovers(), ["App"])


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


def windows_path(path):
    """The path of a host file as Wine's programs see it (drive Z: is the host's root)."""
    return "Z:" + str(path).replace("/", "\\")


@unittest.skipUnless(WINDOWS_LAUNCHER.is_file() and (WINDOWS_STANDIN_RUNTIME / "bin" / "jli.dll").is_file(),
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

    def test_utf8_image_hands_over_every_character_and_the_default_one_the_code_page(self):
        jar = self.tmp / "hello.jar"
        jar.write_bytes(b"PK")
        for utf8, expected in ((True, "\u00e4\u4e2d".encode("utf-8")), (False, b"\xe4?")):
            with self.subTest(utf8=utf8):
                root = self.tmp / f"Hello-{utf8}"
                # Without --launcher: the build's own launcher of the chosen kind.
                result = run_make_image("--name", "Hello", "--target", WINDOWS_PRESET, *(["--utf8"] if utf8 else []),
                                        "--jar", jar, "--main-jar", "hello.jar", "--runtime", WINDOWS_STANDIN_RUNTIME,
                                        "--no-restart", "--output", root)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.launch_argument_bytes(root, "Hello", ["\u00e4\u4e2d"])[-1], expected)

    def test_configured_values_reach_jli_launch(self):
        jar = self.tmp / "hello.jar"
        jar.write_bytes(b"PK")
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
