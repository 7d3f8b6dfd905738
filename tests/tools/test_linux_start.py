"""Linux images started with the real launcher and a real Java runtime."""

import os
import pathlib
import shutil
import subprocess
import unittest

from imagetest import (LINUX_LAUNCHER, ClassTempDirTest, compile_echo, compile_hello, fake_launcher, icon_file_fixture,
                       jlink_runtime, run_make_image)
from makeimage import stamp


@unittest.skipUnless(LINUX_LAUNCHER.is_file(),
                     f"the Linux launcher {LINUX_LAUNCHER} is not built (cmake --preset linux && "
                     f"cmake --build --preset linux)")
class LinuxImageStartTest(ClassTempDirTest):
    """Images made for linux start the hello sample through the real launcher and a jlink runtime."""

    tmp_prefix = "make-image-e2e-"

    @classmethod
    def set_up_class(cls):
        cls.plain_jar, cls.modular_jar = compile_hello(cls.tmp)
        cls.echo_jar = compile_echo(cls.tmp)
        cls.runtime = jlink_runtime(cls.tmp / "runtime")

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
        result = self.start(root, "Defaults", extra_env={"HOME": "/home/tester"})
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        received = ["/home/tester", "\\server\\share", "a$b", "x=y", "--exit=0"]
        self.assertEqual(result.stdout.decode("utf-8"),
                         self.expected_output(root, "Defaults", received, root / "app" / "hello.jar"))

    def values_and_expansions(self, root):
        """Values given to --argument and --java-option, as configuration values, and what Java must receive of
        each when the image at ROOT starts with HOME=/home/tester, TARVIK_X=x y and TARVIK_EMPTY= set."""
        return [
            ("plain", "plain"),
            ("$APPDIR/lib", f"{root / 'app'}/lib"),
            ("${ROOTDIR}/data", f"{root}/data"),
            ("$BINDIR", str(root)),
            ("$appdir", str(root / "app")),
            ("${APPDIR}X", f"{root / 'app'}X"),
            ("$APPDIRX", "$APPDIRX"),
            ("$HOME/.app", "/home/tester/.app"),
            ("${TARVIK_X}!", "x y!"),
            ("[${TARVIK_EMPTY}]", "[]"),
            ("$TARVIK_UNSET", "$TARVIK_UNSET"),
            ("\\$HOME", "$HOME"),
            ("price \\$5", "price $5"),
            ("\\\\$APPDIR", "\\" + str(root / "app")),
            ("$$APPDIR", "$" + str(root / "app")),
            ("$$", "$$"),
            ("a$", "a$"),
            ("$1 ${unclosed", "$1 ${unclosed"),
            ("C:\\Apps\\x.jar", "C:\\Apps\\x.jar"),
            ("\\\\\\\\server\\share", "\\\\server\\share"),
            ("\\\\server", "\\server"),
            ("trailing\\", "trailing\\"),
            ("ünïcødé $€", "ünïcødé $€"),
        ]

    def test_macros_and_escapes_reach_java_as_the_launcher_expands_them(self):
        # The image's configuration is expanded by the real launcher; the Java program prints what it got.
        root = self.tmp / "images" / "Macros"
        cases = self.values_and_expansions(root)
        options = [f"-Decho.{i:02}={given}" for i, (given, _) in enumerate(cases)]
        self.make("Macros", "--jar", self.echo_jar, "--main-jar", "echo.jar",
                  *[w for given, _ in cases for w in ("--argument", given)],
                  *[w for o in options for w in ("--java-option", o)])
        result = self.start(root, "Macros", extra_env={"HOME": "/home/tester", "TARVIK_X": "x y", "TARVIK_EMPTY": ""})
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout.decode("utf-8"),
                         "".join(f"arg: [{expanded}]\n" for _, expanded in cases)
                         + "".join(f"echo.{i:02}: [{expanded}]\n" for i, (_, expanded) in enumerate(cases)))

    def test_an_image_with_its_identity_and_icon_kept_starts(self):
        # The icon and the stamp lie beside the module in the folder that is the module path.
        icon, _ = icon_file_fixture(self.tmp)
        root = self.make("Identity", "--jar", self.modular_jar, "--main-module", "hello/hello.Main", "--icon", icon,
                         "--app-version", "1.7.14-SNAPSHOT", "--product-name", "Hello Suite", "--vendor", "Example")
        self.assertTrue((root / "app" / ".icon.ico").is_file())
        self.assertEqual(stamp.read_stamp(root)["version"], "1.7.14-SNAPSHOT")
        result = self.start(root, "Identity", "m")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout.decode("utf-8"), self.expected_output(root, "Identity", ["m"], ""))

    def test_jlink_options_and_a_jmods_folder_reach_jlink(self):
        jmods = pathlib.Path(os.path.realpath(shutil.which("jlink"))).parent.parent / "jmods"
        root = self.tmp / "images" / "Options"
        root.parent.mkdir(exist_ok=True)
        result = run_make_image("--name", "Options", "--target", "linux", "--launcher", LINUX_LAUNCHER,
                                "--jar", self.plain_jar, "--main-jar", "hello.jar", "--jlink-modules", "java.base",
                                "--jlink-option", "--compress=2", "--jlink-option", "--no-man-pages",
                                "--jmods", jmods, "--output", root)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Without make-image's own --strip-debug and --no-header-files, jlink keeps the header files.
        self.assertTrue((root / "runtime" / "include").is_dir())
        self.assertFalse((root / "runtime" / "man").exists())
        started = self.start(root, "Options", "x")
        self.assertEqual(started.returncode, 0, started.stderr.decode(errors="replace"))
        self.assertEqual(started.stdout.decode("utf-8"),
                         self.expected_output(root, "Options", ["x"], root / "app" / "hello.jar"))

    def test_jmods_of_another_platform_give_a_runtime_that_is_refused(self):
        # This machine's jmods linked for a Windows image give a Linux runtime: refused, nothing left.
        jmods = pathlib.Path(os.path.realpath(shutil.which("jlink"))).parent.parent / "jmods"
        out = self.tmp / "refused"
        result = run_make_image("--name", "Win", "--target", "windows-x64", "--launcher",
                                fake_launcher(self.tmp, "windows-x64"), "--jar", self.plain_jar, "--main-jar",
                                "hello.jar", "--jlink-modules", "java.base", "--jmods", jmods, "--output", out / "Win")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("is not a Java runtime for windows-x64: it has no bin\\jli.dll", result.stderr)
        self.assertFalse(out.exists())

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
