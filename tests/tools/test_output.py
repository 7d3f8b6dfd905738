"""Where make-image writes: the stamp of its images, what --replace may replace, and nothing else lost."""

import os
import pathlib
import shutil
import signal
import subprocess
import sys

from imagetest import MAKE_IMAGE, TempDirTest, fake_launcher, icon_file_fixture, run_make_image, tree_snapshot
from makeimage import stamp


class OutputTest(TempDirTest):
    """Only an image that make-image made, or an empty folder, is replaced; everything else survives byte for
    byte, with exit code 1 and a message that says what the folder holds and what to do."""

    def args(self, output, *extra, jar="a.jar"):
        return ["--name", "App", "--target", "linux", "--launcher", fake_launcher(self.tmp, "linux"),
                "--jar", self.jar(jar), "--main-jar", jar, "--output", output, *extra]

    def precious_folder(self, path):
        """A folder of a user's own: files, a subfolder and a symbolic link."""
        (path / "notes").mkdir(parents=True)
        (path / "thesis.txt").write_text("three years of work")
        (path / "notes" / "draft.md").write_bytes(b"\x00\x01 binary")
        (path / "link").symlink_to("thesis.txt")
        return path

    def assert_refused_untouched(self, args, message, kept, cwd=None):
        """ARGS fail with MESSAGE on standard error and leave KEPT (path: snapshot) and the output's parent as
        they were."""
        before = {path: tree_snapshot(path) for path in kept}
        parent = tree_snapshot(self.out)
        result = subprocess.run([sys.executable, str(MAKE_IMAGE), *map(str, args)], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, cwd=cwd)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(message, result.stderr)
        self.assertEqual(result.stdout, "")
        for path, snapshot in before.items():
            self.assertEqual(tree_snapshot(path), snapshot, path)
        self.assertEqual(tree_snapshot(self.out), parent)
        return result

    def test_a_folder_that_is_not_an_image_survives_replace(self):
        precious = self.precious_folder(self.out / "precious")
        result = self.assert_refused_untouched(self.args(precious, "--replace"),
                                               "is not an image that make-image made", [precious])
        self.assertIn("holds 3 entries: link, notes, thesis.txt", result.stderr)
        self.assertIn("give another --output, or empty it yourself", result.stderr)

    def test_a_stamp_that_make_image_did_not_write_makes_no_image(self):
        for what, make in (("another tool", lambda p: p.write_text("tool=other\nname=App\n")),
                           ("a folder", lambda p: p.mkdir()),
                           ("a FIFO", lambda p: os.mkfifo(p)),
                           ("not UTF-8", lambda p: p.write_bytes(b"tool=make-image\xff\n")),
                           ("a link to a stamp", lambda p: p.symlink_to(self.out / "real-stamp"))):
            with self.subTest(what):
                (self.out / "real-stamp").write_text("tool=make-image\n")
                folder = self.out / what.replace(" ", "-")
                folder.mkdir()
                (folder / "thesis.txt").write_text("mine")
                make(folder / stamp.STAMP_NAME)
                self.assert_refused_untouched(self.args(folder, "--replace"), "is not an image that make-image made",
                                              [folder])

    def test_an_image_is_replaced_only_with_replace(self):
        root = self.out / "App"
        self.assertEqual(run_make_image(*self.args(root)).returncode, 0)
        self.assert_refused_untouched(self.args(root, jar="b.jar"), "holds an image that make-image made; give "
                                      "--replace to replace it", [root])
        result = run_make_image(*self.args(root, "--replace", jar="b.jar"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(p.name for p in (root / "app").iterdir()), ["App.cfg", "b.jar"])
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["App"])

    def test_what_make_image_does_not_write_beside_the_stamp_survives_replace(self):
        """Only the stamp, the launcher it names, app and runtime are make-image's in an image's root: a folder
        that holds anything else there (a file added by hand, or a folder of one's own given a stamp) is
        refused as it is."""
        root = self.out / "App"
        self.assertEqual(run_make_image(*self.args(root)).returncode, 0)
        (root / "added-later.txt").write_text("x")
        forged = self.precious_folder(self.out / "forged")
        (forged / stamp.STAMP_NAME).write_text("tool=make-image\nname=App\nlauncher=App\n")
        (forged / "app").mkdir()
        app_a_file = self.out / "app-a-file"
        app_a_file.mkdir()
        (app_a_file / stamp.STAMP_NAME).write_text("tool=make-image\nlauncher=App\n")
        (app_a_file / "app").write_text("mine")
        for what, folder, listed in (("a file added by hand", root, "1 entries: added-later.txt"),
                                     ("a forged stamp", forged, "3 entries: link, notes, thesis.txt"),
                                     ("app that is no folder", app_a_file, "1 entries: app")):
            with self.subTest(what):
                for extra in ((), ("--replace",)):
                    result = self.assert_refused_untouched(self.args(folder, *extra, jar="b.jar"),
                                                           "holds what make-image does not write there", [folder])
                    self.assertIn(listed, result.stderr)
        (root / "added-later.txt").unlink()
        result = run_make_image(*self.args(root, "--replace", jar="b.jar"))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_run_stopped_by_a_signal_leaves_the_old_image_and_nothing_else(self):
        # A jlink of its own that says when it runs and then waits to be stopped, so that the signal comes while
        # make-image waits for jlink, with the new image half made beside the output.
        root = self.out / "App"
        self.assertEqual(run_make_image(*self.args(root)).returncode, 0)
        before = tree_snapshot(root)
        jmods = pathlib.Path(os.path.realpath(shutil.which("jlink"))).parents[1] / "jmods"
        fifo = self.tmp / "jlink-runs"
        os.mkfifo(fifo)
        home = self.tmp / "jdk"
        (home / "bin").mkdir(parents=True)
        (home / "bin" / "jlink").write_text(f'#!/bin/sh\necho $$ > "{fifo}"\nexec sleep 600\n')
        (home / "bin" / "jlink").chmod(0o755)
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                process = subprocess.Popen([sys.executable, str(MAKE_IMAGE),
                                            *map(str, self.args(root, "--replace", "--jlink-modules", "java.base",
                                                                "--jmods", jmods, jar="b.jar"))],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                           env=dict(os.environ, JAVA_HOME=str(home)))
                with open(fifo) as runs:
                    jlink = int(runs.read())
                process.send_signal(signal_number)
                _, stderr = process.communicate()
                self.assertEqual(process.returncode, 128 + signal_number, stderr)
                self.assertEqual(tree_snapshot(root), before)
                self.assertEqual(self.leftovers(), ["App"])
                with self.assertRaises(ProcessLookupError):
                    os.kill(jlink, 0)

    def test_an_empty_folder_needs_no_replace(self):
        root = self.out / "App"
        root.mkdir()
        self.assertEqual(run_make_image(*self.args(root)).returncode, 0)
        self.assertEqual(stamp.read_stamp(root)["name"], "App")

    def test_the_current_directory_and_its_parents_are_never_the_output(self):
        precious = self.precious_folder(self.out / "work")
        inner = precious / "notes"
        for output, cwd in ((".", precious), (precious, precious), ("..", inner), (self.out / "work", inner)):
            with self.subTest(output=output, cwd=cwd):
                self.assert_refused_untouched(self.args(output, "--replace"), "is the current directory or holds it",
                                              [precious], cwd=cwd)

    def test_an_output_that_holds_an_input_is_refused_even_when_it_is_an_image(self):
        root = self.out / "App"
        self.assertEqual(run_make_image(*self.args(root)).returncode, 0)
        inside = root / "app" / "a.jar"
        args = self.args(root, "--replace")
        args[args.index("--jar") + 1] = inside
        self.assert_refused_untouched(args, f"the output {root} holds {inside}", [root])
        icon, _ = icon_file_fixture(root)
        self.assert_refused_untouched(self.args(root, "--replace", "--icon", icon), f"holds {icon}", [root])

    def test_replace_through_a_link_replaces_the_folder_it_names_and_keeps_the_link(self):
        real = self.out / "releases" / "App"
        real.parent.mkdir()
        self.assertEqual(run_make_image(*self.args(real)).returncode, 0)
        link = self.out / "current"
        link.symlink_to(real)
        result = run_make_image(*self.args(link, "--replace", jar="b.jar"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.readlink(link), str(real))
        self.assertEqual(sorted(p.name for p in (real / "app").iterdir()), ["App.cfg", "b.jar"])
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["current", "releases"])
        self.assertEqual(sorted(p.name for p in real.parent.iterdir()), ["App"])

    def test_a_link_to_a_folder_that_is_not_an_image_is_refused(self):
        precious = self.precious_folder(self.tmp / "elsewhere")
        link = self.out / "current"
        link.symlink_to(precious)
        self.assert_refused_untouched(self.args(link, "--replace"), "is not an image that make-image made",
                                      [precious, link])

    def test_missing_parents_are_made_and_removed_again_when_the_run_fails(self):
        root = self.out / "a" / "b" / "App"
        result = run_make_image(*self.args(root))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(stamp.read_stamp(root)["launcher"], "App")
        failing = self.out / "c" / "d" / "App"
        result = run_make_image(*self.args(failing, "--jlink-modules", "no.such.module"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["a"])

    def test_an_output_below_a_file_is_refused(self):
        (self.out / "file").write_text("mine")
        self.assert_refused_untouched(self.args(self.out / "file" / "App"), "is not a directory",
                                      [self.out / "file"])

    def test_the_stamp_names_the_image_and_its_identity(self):
        icon, _ = icon_file_fixture(self.inputs)
        for target, launcher, icon_file in (("linux", "Grüße", "app/.icon.ico"),
                                            ("windows-x64", "Grüße.exe", "app/.icon.ico")):
            with self.subTest(target):
                root = self.out / target
                result = run_make_image("--name", "Grüße", "--target", target,
                                        "--launcher", fake_launcher(self.tmp, target, utf8=True),
                                        "--jar", self.jar("a.jar"), "--main-jar", "a.jar", "--icon", icon,
                                        "--app-version", "1.7.14-SNAPSHOT", "--product-name", "Grüße Suite",
                                        "--vendor", "Example Ltd", "--description", "Says hello = hi",
                                        "--copyright", "(c) 2027 Example", "--output", root)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual((root / stamp.STAMP_NAME).read_bytes().decode("utf-8"),
                                 f"tool=make-image\nname=Grüße\ntarget={target}\nlauncher={launcher}\n"
                                 "version=1.7.14-SNAPSHOT\nproduct-name=Grüße Suite\nvendor=Example Ltd\n"
                                 "description=Says hello = hi\ncopyright=(c) 2027 Example\n"
                                 f"icon={icon_file}\n")
                self.assertEqual((root / icon_file).read_bytes(), icon.read_bytes())
