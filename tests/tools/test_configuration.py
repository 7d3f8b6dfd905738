"""The values that make-image writes into the configuration."""

from imagetest import (TempDirTest, fake_launcher, run_make_image)
from makeimage import config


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
                self.assertEqual(config.escape_value(literal), written)

    def test_appdir_values_keep_the_macro_and_escape_the_file_name(self):
        # What the launcher makes of them is asked of the launcher itself in test_linux_start.
        for target, entry, written in (
                ("windows-x64", "$x.jar", "$APPDIR\\\\\\$x.jar"),
                ("linux", "lib/$v.jar", "$APPDIR/lib/\\$v.jar"),
                ("windows-arm64", "C:\\abs\\y.jar", "C:\\abs\\y.jar"),
                ("linux", "/abs/$y.jar", "/abs/\\$y.jar")):
            with self.subTest(target=target, entry=entry):
                self.assertEqual(config.appdir_value(target, entry), written)

    def test_options_and_arguments_are_written_as_given_with_their_macros(self):
        # What the launcher makes of them is asked of the launcher itself in test_linux_start and
        # test_windows_start.
        root = self.out / "App"
        self.assert_image_ok(run_make_image("--name", "App", "--target", "windows-x64",
                                            "--launcher", fake_launcher(self.tmp, "windows-x64"),
                                            "--jar", self.jar("a.jar"), "--main-jar", "a.jar",
                                            "--java-option", "-Dapp.home=$APPDIR", "--java-option", "-Dprice=\\$5",
                                            "--argument", "${ROOTDIR}\\data", "--argument", "\\\\host\\share",
                                            "--output", root))
        text = (root / "app" / "App.cfg").read_text()
        self.assertIn("[JavaOptions]\njava-options=-Dapp.home=$APPDIR\njava-options=-Dprice=\\$5\n", text)
        self.assertIn("[ArgOptions]\narguments=${ROOTDIR}\\data\narguments=\\\\host\\share\n", text)

    def test_escapes_often_meant_otherwise_get_a_warning(self):
        for value, warning in (("-Dprice=$$5", "holds '$$', which the launcher reads as a '$' followed by what "
                                               "comes after it"),
                               ("\\\\server\\share", "holds '\\\\', which the launcher reads as one backslash; write "
                                                     "\\\\\\\\ for two"),
                               ("-Dprice=\\$5", None), ("\\\\\\\\server\\share", None), ("\\\\$HOME", None),
                               ("C:\\dir\\", None)):
            with self.subTest(value):
                root = self.out / f"App{len(list(self.out.iterdir()))}"
                result = run_make_image("--name", "App", "--target", "windows-x64",
                                        "--launcher", fake_launcher(self.tmp, "windows-x64"),
                                        "--jar", self.jar("a.jar"), "--main-jar", "a.jar", "--argument", value,
                                        "--output", root)
                self.assert_image_ok(result)
                warnings = [line for line in result.stderr.splitlines() if line.startswith("make-image: warning:")]
                if warning is None:
                    self.assertEqual(warnings, [])
                else:
                    self.assertEqual(len(warnings), 1, result.stderr)
                    self.assertIn(f"the argument '{value}' {warning}", warnings[0])
                self.assertIn(f"arguments={value}\n", (root / "app" / "App.cfg").read_text())
