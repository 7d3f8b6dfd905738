"""Main JAR manifests: make-image takes exactly those with which the real Java 17 starts the JAR."""

import shutil
import subprocess
import unittest
import zipfile

from imagetest import ClassTempDirTest, fake_launcher, jlink_runtime, run_make_image

def split_line_end(head):
    """HEAD and an attribute in continuation lines whose last CR is byte 8191, so that its LF starts the
    second 8192-byte block in which Java reads the manifest."""
    text = head + b"X-Pad: " + b"p" * 60
    while len(text) + 2 + 71 < 8191:
        text += b"\r\n " + b"q" * 69
    text += b"\r\n " + b"r" * (8191 - len(text) - 3)
    assert len(text) == 8191
    return text + b"\r\n"


BASE = b"Manifest-Version: 1.0\r\n"
MAIN = b"Main-Class: hello.Main\r\n"
# (what, manifest bytes, where the main class is: None for hello/Main.class, N for META-INF/versions/N/)
CASES = [
    ("well formed", BASE + MAIN + b"\r\n", None),
    ("LF line ends, no blank line at the end", b"Manifest-Version: 1.0\nMain-Class: hello.Main\n", None),
    ("CR line ends", b"Main-Class: hello.Main\r\r", None),
    ("last line without a line end", BASE + b"Main-Class: hello.Main", None),
    ("the only line without a line end", b"Main-Class: hello.Main", None),
    ("no blank after the colon", BASE + b"Main-Class:hello.Main\r\n\r\n", None),
    ("a tab after the colon", BASE + b"Main-Class:\thello.Main\r\n\r\n", None),
    ("a blank before the colon", BASE + b"Main-Class : hello.Main\r\n\r\n", None),
    ("a line without a colon", BASE + b"junk\r\n" + MAIN + b"\r\n", None),
    ("a NUL line", BASE + MAIN + b"\0\r\n\r\n", None),
    ("a NUL in a value", BASE + MAIN + b"X: a\0b\r\n\r\n", None),
    ("a line of 510 bytes", BASE + MAIN + b"X-Long: " + b"a" * 502 + b"\r\n\r\n", None),
    ("a line of 511 bytes", BASE + MAIN + b"X-Long: " + b"a" * 503 + b"\r\n\r\n", None),
    ("a line of 512 bytes", BASE + MAIN + b"X-Long: " + b"a" * 504 + b"\r\n\r\n", None),
    ("a line of 511 bytes before Main-Class", BASE + b"X-Long: " + b"a" * 503 + b"\r\n" + MAIN + b"\r\n", None),
    ("a line of 600 bytes", BASE + MAIN + b"X-Long: " + b"a" * 592 + b"\r\n\r\n", None),
    ("a long value in continuation lines", BASE + MAIN + b"X-Long: " + b"a" * 60
     + b"\r\n ".join([b""] + [b"b" * 60] * 20) + b"\r\n\r\n", None),
    ("a CRLF split by the 8192-byte block, then an attribute", split_line_end(BASE + MAIN) + b"Y: z\r\n\r\n", None),
    ("a CRLF split by the 8192-byte block, then the end", split_line_end(BASE + MAIN) + b"\r\n", None),
    ("a CRLF split by the 8192-byte block before Main-Class", split_line_end(BASE) + MAIN + b"\r\n", None),
    ("lower-case attribute name", b"main-class: hello.Main\r\n\r\n", None),
    ("a continued Main-Class", b"Main-Class: hello.M\r\n ain\r\n\r\n", None),
    ("a continuation line first", b" x\r\n" + MAIN + b"\r\n", None),
    ("a blank line first", b"\r\n" + MAIN + b"\r\n", None),
    ("a byte order mark", b"\xef\xbb\xbf" + MAIN + b"\r\n", None),
    ("an empty attribute name", b": x\r\n" + MAIN + b"\r\n", None),
    ("an attribute name of 71 characters", MAIN + b"X" * 71 + b": y\r\n\r\n", None),
    ("an attribute name with a dot", MAIN + b"X.Y: z\r\n\r\n", None),
    ("a repeated Main-Class", b"Main-Class: nope.X\r\n" + MAIN + b"\r\n", None),
    ("a blank after the class name", b"Main-Class: hello.Main \r\n\r\n", None),
    ("Main-Class after the main section", BASE + b"\r\n" + MAIN + b"\r\n", None),
    ("a named section after it", BASE + MAIN + b"\r\nName: hello/\r\nX: y\r\n\r\n", None),
    ("bytes that are not UTF-8 in a value", MAIN + b"X: \xff\xfe\r\n\r\n", None),
    ("versions/11 without Multi-Release", MAIN + b"\r\n", 11),
    ("versions/11, Multi-Release: true", MAIN + b"Multi-Release: true\r\n\r\n", 11),
    ("versions/9, Multi-Release: true", MAIN + b"Multi-Release: true\r\n\r\n", 9),
    ("versions/21 for a Java 17 runtime", MAIN + b"Multi-Release: true\r\n\r\n", 21),
    ("Multi-Release: TRUE", MAIN + b"Multi-Release: TRUE\r\n\r\n", 11),
    ("Multi-Release with blanks around true", MAIN + b"Multi-Release:  true \r\n\r\n", 11),
    ("Multi-Release: yes", MAIN + b"Multi-Release: yes\r\n\r\n", 11),
]

MAIN_SOURCE = ("package hello;\n"
               "public class Main { public static void main(String[] a) { System.out.println(\"up\"); } }\n")


@unittest.skipUnless(shutil.which("java") and shutil.which("javac") and shutil.which("jlink"),
                     "no JDK (java, javac, jlink) on the PATH")
class ManifestTest(ClassTempDirTest):
    """Each manifest is tried with the real `java -jar` and with make-image: make-image accepts the main JAR
    exactly when Java starts it, and otherwise says what is wrong."""

    tmp_prefix = "make-image-manifest-"

    @classmethod
    def set_up_class(cls):
        (cls.tmp / "src" / "hello").mkdir(parents=True)
        (cls.tmp / "src" / "hello" / "Main.java").write_text(MAIN_SOURCE)
        subprocess.run(["javac", "--release", "9", "-d", str(cls.tmp / "classes"),
                        str(cls.tmp / "src" / "hello" / "Main.java")], check=True)
        cls.main_class = (cls.tmp / "classes" / "hello" / "Main.class").read_bytes()
        cls.runtime = jlink_runtime(cls.tmp / "runtime")
        cls.java = cls.runtime / "bin" / "java"
        cls.launcher = fake_launcher(cls.tmp, "linux")
        (cls.tmp / "out").mkdir()

    def jar(self, name, manifest, version, compress=zipfile.ZIP_STORED):
        path = self.tmp / f"{name}.jar"
        with zipfile.ZipFile(path, "w", compression=compress) as archive:
            archive.writestr("META-INF/MANIFEST.MF", manifest)
            prefix = "" if version is None else f"META-INF/versions/{version}/"
            archive.writestr(prefix + "hello/Main.class", self.main_class)
        return path

    def make(self, jar, name):
        return run_make_image("--name", "App", "--target", "linux", "--launcher", self.launcher, "--jar", jar,
                              "--main-jar", jar.name, "--runtime", self.runtime, "--output", self.tmp / "out" / name)

    def test_make_image_accepts_what_java_starts(self):
        self.assertEqual(self.java_version_feature(), 17, "the oracle is a Java 17 runtime")
        for index, (what, manifest, version) in enumerate(CASES):
            with self.subTest(what):
                jar = self.jar(f"case{index}", manifest, version)
                java = subprocess.run([str(self.java), "-jar", str(jar)], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
                made = self.make(jar, f"case{index}")
                started = java.returncode == 0 and java.stdout == "up\n"
                self.assertEqual(made.returncode == 0, started,
                                 f"java -jar: {java.returncode} {java.stdout!r} {java.stderr.strip()!r}; "
                                 f"make-image: {made.stderr}")
                if not started:
                    self.assertEqual(made.returncode, 1)
                    self.assertIn(str(jar), made.stderr)
                    self.assertFalse((self.tmp / "out" / f"case{index}").exists())

    def java_version_feature(self):
        release = (self.runtime / "release").read_text()
        return int(release.split('JAVA_VERSION="', 1)[1].split(".", 1)[0])

    def test_what_java_says_is_in_the_message(self):
        for manifest, says in ((BASE + b"Main-Class:hello.Main\r\n\r\n", "Invalid or corrupt jarfile"),
                               (BASE + b"Main-Class : hello.Main\r\n\r\n", "An unexpected error occurred"),
                               (BASE + b"Main-Class: hello.Main", "no main manifest attribute")):
            with self.subTest(says):
                java = subprocess.run([str(self.java), "-jar", str(self.jar("says", manifest, None))],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                self.assertIn(says, java.stdout)
                made = self.make(self.tmp / "says.jar", "says")
                self.assertEqual(made.returncode, 1)
                self.assertIn(says if "manifest" not in says else "has no Main-Class", made.stderr)

    def test_a_manifest_that_inflates_beyond_the_limit_is_refused_in_bounded_memory(self):
        # 64 MB of one line that deflates to about 64 KB: make-image inflates no more than its limit.
        manifest = MAIN + b"X: " + b"a" * (64 * 1024 * 1024) + b"\r\n\r\n"
        jar = self.jar("bomb", manifest, None, compress=zipfile.ZIP_DEFLATED)
        self.assertLess(jar.stat().st_size, 1024 * 1024)
        made = self.make(jar, "bomb")
        self.assertEqual(made.returncode, 1)
        self.assertIn("META-INF/MANIFEST.MF in " + str(jar) + " inflates to more than 8 MB", made.stderr)
        self.assertFalse((self.tmp / "out" / "bomb").exists())
