"""Layout and configuration of the images that make-image writes, and its help."""

import contextlib
import io
import os
import unittest
import unittest.mock

import pe_fixture

from imagetest import (ExeReadBack, REPO, TempDirTest, assert_same_program, fake_launcher, fake_runtime,
                       run_make_image, write_jar, write_module_jar)
from makeimage import common, launcher_exe, cli


class LayoutAndConfigurationTest(TempDirTest):
    """For each target, the three kinds of application give the layout and the exact configuration."""

    def kinds(self, target):
        sep = "\\" if target.startswith("windows") else "/"
        # b.jar is the module hello, which holds hello.Main as well.
        a, b = self.jar("a.jar"), write_module_jar(self.inputs / "b.jar", "hello", main_class="hello.Main")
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
        for target in common.TARGETS:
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
                    self.assertEqual(sorted(p.name for p in root.iterdir()),
                                     sorted([".tarvik-image", exe, "app", "runtime"]))
                    self.assertEqual((root / ".tarvik-image").read_bytes().decode("utf-8"),
                                     f"tool=make-image\nname=Hello\ntarget={target}\nlauncher={exe}\nversion=1.0\n"
                                     "product-name=Hello\nvendor=\ndescription=Hello\ncopyright=\nicon=\n")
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

    def test_names_that_only_start_like_device_names_are_taken(self):
        launcher = fake_launcher(self.tmp, "windows-x64")
        for name in ("CONSOLE", "Con-tool", "COM10", "nul_x", "LPT", "AUXILIARY.app", "x.CON"):
            with self.subTest(name):
                self.assert_image_ok(run_make_image("--name", name, "--target", "windows-x64", "--launcher", launcher,
                                                    "--jar", self.jar("a.jar"), "--main-jar", "a.jar",
                                                    "--output", self.out / name))
                self.assertTrue((self.out / name / f"{name}.exe").is_file())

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
        self.assertEqual(sorted(p.name for p in root.iterdir()), [".tarvik-image", "Tool.exe", "app"])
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
        (root / "app" / "stale.txt").write_text("old")
        self.assert_image_ok(run_make_image("--name", "App", "--target", "linux", "--launcher", launcher,
                                            "--jar", self.jar("b.jar"), "--main-jar", "b.jar", "--output", root,
                                            "--replace"))
        self.assertEqual(sorted(p.name for p in root.iterdir()), [".tarvik-image", "App", "app"])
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
        # In a checkout of its own, so that what was built in this one does not count.
        repo = self.tmp / "checkout"
        with unittest.mock.patch.object(launcher_exe, "REPO", repo):
            for target in ("windows-x64", "windows-arm64"):
                for ansi, console, name in ((False, False, "applauncher-utf8.exe"), (True, False, "applauncher.exe"),
                                            (False, True, "applauncher-console-utf8.exe"),
                                            (True, True, "applauncher-console.exe")):
                    with self.subTest(target=target, ansi=ansi, console=console):
                        self.assertEqual(launcher_exe.default_launcher(target, ansi=ansi, console=console),
                                         repo / "build" / target / "bin" / name)
            self.assertEqual(launcher_exe.default_launcher("linux"), repo / "build" / "linux" / "bin" / "applauncher")

    def test_the_launcher_that_make_demo_built_serves_when_the_preset_is_not_built(self):
        # make demo builds the launchers alone into build/demo-<target>; the README's examples follow it.
        repo = self.tmp / "checkout"
        with unittest.mock.patch.object(launcher_exe, "REPO", repo):
            for target, options, name in (("linux", {}, "applauncher"),
                                          ("windows-x64", {}, "applauncher-utf8.exe"),
                                          ("windows-arm64", {"ansi": True, "console": True},
                                           "applauncher-console.exe")):
                with self.subTest(target):
                    demo = repo / "build" / f"demo-{target}" / "bin" / name
                    demo.parent.mkdir(parents=True)
                    demo.write_bytes(b"demo")
                    self.assertEqual(launcher_exe.default_launcher(target, **options), demo)
                    preset = repo / "build" / target / "bin" / name
                    preset.parent.mkdir(parents=True)
                    preset.write_bytes(b"preset")
                    self.assertEqual(launcher_exe.default_launcher(target, **options), preset)

    def test_default_launcher_path_follows_the_variant_options(self):
        # Without --launcher make-image looks for the variant's file of the build; the message names it.
        for options, name in (([], "applauncher-utf8.exe"), (["--utf8"], "applauncher-utf8.exe"),
                              (["--ansi"], "applauncher.exe"), (["--console"], "applauncher-console-utf8.exe"),
                              (["--console", "--ansi"], "applauncher-console.exe")):
            with self.subTest(options=options):
                missing_build = self.tmp / "no-build"
                stderr = io.StringIO()
                with unittest.mock.patch.object(launcher_exe, "REPO", missing_build), \
                        contextlib.redirect_stderr(stderr):
                    code = cli.main(["--name", "Hello", "--target", "windows-arm64", *options,
                                            "--jar", str(self.jar("a.jar")), "--main-jar", "a.jar",
                                            "--output", str(self.out / "Hello")])
                self.assertEqual(code, 1)
                self.assertIn(f"launcher not found: {missing_build / 'build' / 'windows-arm64' / 'bin' / name}",
                              stderr.getvalue())
                self.assertEqual(self.leftovers(), [])

    def test_ansi_warns_of_characters_that_a_code_page_may_lack(self):
        ansi, utf8 = fake_launcher(self.tmp, "windows-x64"), fake_launcher(self.tmp, "windows-x64", utf8=True)
        for what, options, name, launcher, warnings in (
                ("CJK name with --ansi", ["--ansi"], "李雷", ansi,
                 ["the name '李雷' holds '李雷', which the --ansi launcher hands to Java in the machine's ANSI code "
                  "page: where that lacks them Java gets '?' instead (Windows-1252, the Western one, does not hold "
                  "them); leave --ansi out"]),
                ("Western argument with --ansi", ["--ansi", "--argument", "Grüße"], "App", ansi,
                 ["the argument 'Grüße' holds 'ßü'", "(Windows-1252, the Western one, holds them)"]),
                ("CJK name, UTF-8 launcher", [], "李雷", utf8, []),
                ("ASCII with --ansi", ["--ansi", "--argument", "plain"], "App", ansi, [])):
            with self.subTest(what):
                result = run_make_image("--name", name, "--target", "windows-x64", "--launcher", launcher, *options,
                                        "--jar", self.jar("a.jar"), "--main-jar", "a.jar",
                                        "--output", self.out / what.replace(" ", "-"))
                self.assert_image_ok(result)
                lines = [line for line in result.stderr.splitlines() if line.startswith("make-image: warning: ")]
                self.assertEqual(len(lines), 1 if warnings else 0, result.stderr)
                for warning in warnings:
                    self.assertIn(warning, lines[0])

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
