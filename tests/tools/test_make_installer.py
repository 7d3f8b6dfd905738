"""Tests of tools/make-installer: refusals, the MSI packages' tables, signing, the Debian package."""

import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import pe_fixture
from imagetest import ClassTempDirTest, tree_snapshot
from installer_fixture import (REPO, TestCertificates, compile_hello, copy_image, extract_msi, first_section_offset,
                               make_image, msi_properties, msi_summary, msi_table, read_stamp, recording_tools,
                               run_installer, verify, write_jar, write_stamp)

LINUX_LAUNCHER = pathlib.Path(os.environ.get("TARVIK_TEST_LAUNCHER", REPO / "build" / "linux" / "bin" / "applauncher"))
PE_MACHINES = {"windows-x64": 0x8664, "windows-arm64": 0xAA64}
# msidbComponentAttributes64bit: a component of a 64-bit package.
COMPONENT_64BIT = 256


class InstallerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="make-installer-test-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.out = self.tmp / "out"
        self.out.mkdir()
        (self.tmp / "images").mkdir()
        self.jar = write_jar(self.tmp / "hello.jar")

    def windows_image(self, name="Hello", target="windows-x64", directory=None, **identity):
        """An image around a small fixture executable of TARGET's processor, with a fake runtime."""
        launcher = self.tmp / f"launcher-{target}.exe"
        if not launcher.exists():
            launcher.write_bytes(pe_fixture.minimal_pe(PE_MACHINES[target]))
        runtime = self.tmp / f"runtime-{target}"
        if not runtime.exists():
            (runtime / "bin" / "server").mkdir(parents=True)
            (runtime / "bin" / "jli.dll").write_bytes(pe_fixture.minimal_pe(PE_MACHINES[target]))
            (runtime / "bin" / "server" / "jvm.dll").write_bytes(pe_fixture.minimal_pe(PE_MACHINES[target]))
            (runtime / "lib" / "security").mkdir(parents=True)
            (runtime / "lib" / "security" / "java.policy").write_text("grant {};\n")
            (runtime / "release").write_text('JAVA_VERSION="17"\n')
        return make_image(self.tmp / "images" / (directory or f"{name}-{target}"), name, target, launcher, self.jar,
                          runtime=runtime, **identity)

    def installer(self, *args, env=None):
        result = run_installer(*args, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result


class InstallerRefusalTest(InstallerTest):
    """Each refusal: exit code 1, the reason on standard error, nothing written."""

    def assert_refused(self, args, message, env=None):
        result = run_installer(*args, env=env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(message, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), [])

    def test_refusals(self):
        image = self.windows_image()
        no_stamp = copy_image(image, self.tmp / "no-stamp")
        (no_stamp / ".tarvik-image").unlink()
        other_tool = copy_image(image, self.tmp / "other-tool", tool="something-else")
        no_launcher = copy_image(image, self.tmp / "no-launcher")
        (no_launcher / "Hello.exe").unlink()
        msi = self.out / "Hello.msi"
        cases = [
            ("no such directory", [self.tmp / "missing"], "is not an image: no such directory"),
            ("no stamp", [no_stamp], "is not an image: it has no .tarvik-image (make it with tools/make-image)"),
            ("another tool's stamp", [other_tool], "does not say tool=make-image"),
            ("the launcher is gone", [no_launcher], "its launcher 'Hello.exe' is not a file in it"),
        ]
        for what, (root,), message in cases:
            with self.subTest(what):
                self.assert_refused(["--image", root, "--type", "msi", "--output", msi], message)
        versions = [
            ("256.0", "has a major number above 255"),
            ("1.256", "has a minor number above 255"),
            ("1.2.65536", "has a build number above 65535"),
            ("1.2.3.4", "has a fourth number, which Windows Installer ignores"),
            ("beta-2", "does not start with a number"),
        ]
        for version, message in versions:
            with self.subTest(version=version):
                root = copy_image(image, self.tmp / f"version-{version}", version=version)
                self.assert_refused(["--image", root, "--type", "msi", "--output", msi], message)

    def test_names_that_make_no_identifier(self):
        image = self.windows_image()
        for field, value, message in (("name", "世界", "the name '世界' cannot make an identifier"),
                                      ("vendor", "株式会社", "the vendor '株式会社' cannot make an identifier")):
            with self.subTest(field):
                root = copy_image(image, self.tmp / f"identifier-{field}", **{field: value})
                self.assert_refused(["--image", root, "--type", "msi", "--file-association", "hello",
                                     "--output", self.out / "Hello.msi"], message)
        linux = self.tmp / "linux-image"
        linux.mkdir()
        (linux / "app").mkdir()
        (linux / "世界").write_bytes(b"\x7fELF")
        write_stamp(linux, tool="make-image", name="世界", target="linux", launcher="世界", version="1.0")
        self.assert_refused(["--image", linux, "--type", "deb", "--output", self.out / "a.deb"],
                            "the name '世界' cannot make a Debian package name")

    def test_texts_that_cannot_go_into_a_package(self):
        image = self.windows_image()
        for what, changes, message in (
                ("'$(' in a text", {"description": "costs $(5)"}, "holds '$(', which wixl always reads as a variable"),
                ("a product name no file may have", {"product_name": "Hello: Deluxe"},
                 "the product name 'Hello: Deluxe' names the shortcuts, and holds characters that Windows file "
                 "names cannot hold: ':'"),
                # Debian's wixl crashes (SIGSEGV) on a registry key with a character beyond Windows-1252.
                ("a name beyond Windows-1252", {"name": "世界"},
                 "the name '世界' names the registry key Software\\世界, and wixl cannot write '世', '界' there"),
                ("a vendor beyond Windows-1252", {"vendor": "Łódź Ltd"},
                 "the vendor 'Łódź Ltd' names the registry key Software\\Łódź Ltd\\Hello, and wixl cannot write "
                 "'Ł', 'ź' there")):
            with self.subTest(what):
                root = copy_image(image, self.tmp / what.replace(" ", "-"), **changes)
                self.assert_refused(["--image", root, "--type", "msi", "--output", self.out / "Hello.msi"], message)

    def test_options_and_outputs_that_do_not_fit(self):
        image = self.windows_image()
        msi = self.out / "Hello.msi"
        cases = [
            ("deb from a Windows image", ["--type", "deb", "--output", self.out / "a.deb"],
             "a Debian package is made from a linux image"),
            ("an MSI option for a deb", ["--type", "deb", "--desktop-shortcut", "--output", self.out / "a.deb"],
             "--desktop-shortcut does not apply to a deb package"),
            ("a deb option for an MSI", ["--type", "msi", "--usr-bin-link", "--output", msi],
             "--usr-bin-link does not apply to a msi package"),
            ("an extension that is none", ["--type", "msi", "--file-association", "a b", "--output", msi],
             "does not start with an extension"),
            ("an extension twice", ["--type", "msi", "--file-association", "hello", "--file-association",
                                    "HELLO:x", "--output", msi], "a file extension is associated twice"),
            ("a password without --sign", ["--type", "msi", "--sign-password-env", "X", "--output", msi],
             "need --sign"),
            ("not .msi", ["--type", "msi", "--output", self.out / "Hello.exe"], "does not end in .msi"),
        ]
        for what, args, message in cases:
            with self.subTest(what):
                self.assert_refused(["--image", image, *args], message)

    def test_an_output_inside_the_image_is_refused(self):
        windows = self.windows_image()
        linux = self.tmp / "linux-image"
        (linux / "app").mkdir(parents=True)
        (linux / "hello").write_bytes(b"\x7fELF\x02\x01\x01" + bytes(11) + (62).to_bytes(2, "little") + bytes(44))
        write_stamp(linux, tool="make-image", name="hello", target="linux", launcher="hello", version="1.0")
        (self.tmp / "link-to-app").symlink_to(windows / "app")
        cases = [("msi in the image's app folder", windows, "msi", windows / "app" / "Hello.msi"),
                 ("msi in the image's root", windows, "msi", windows / "Hello.msi"),
                 ("msi through a link into the image", windows, "msi", self.tmp / "link-to-app" / "Hello.msi"),
                 ("deb in the image's app folder", linux, "deb", linux / "app" / "hello.deb")]
        for what, image, kind, output in cases:
            with self.subTest(what):
                before = tree_snapshot(image)
                result = run_installer("--image", image, "--type", kind, "--output", output)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("lies inside the image", result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr[:2000])
                self.assertEqual(tree_snapshot(image), before)

    def test_help_names_every_option(self):
        result = run_installer("--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        for option in ("--image", "--type", "--output", "--replace", "--scope", "--desktop-shortcut",
                       "--file-association", "--sign", "--sign-password-env", "--sign-password-file",
                       "--timestamp-url", "--package-name", "--maintainer", "--usr-bin-link"):
            self.assertIn(option, result.stdout)

    def test_an_existing_output_is_kept_without_replace(self):
        image = self.windows_image()
        msi = self.out / "Hello.msi"
        msi.write_bytes(b"someone else's")
        result = run_installer("--image", image, "--type", "msi", "--output", msi)
        self.assertEqual(result.returncode, 1)
        self.assertIn("exists; give --replace to replace it", result.stderr)
        self.assertEqual(msi.read_bytes(), b"someone else's")
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["Hello.msi"])
        self.installer("--image", image, "--type", "msi", "--output", msi, "--replace")
        self.assertEqual(msi_properties(msi)["ProductName"], "Hello")

    def test_replace_keeps_a_wix_source_that_make_installer_did_not_write(self):
        image = self.windows_image()
        msi, source = self.out / "Hello.msi", self.out / "Hello.wxs"
        self.installer("--image", image, "--type", "msi", "--output", msi)
        # The source make-installer wrote is replaced with its package.
        self.installer("--image", image, "--type", "msi", "--output", msi, "--replace")
        made = msi.read_bytes()
        for what, write in (("a hand-written source", lambda: source.write_text("<?xml version=\"1.0\"?>\n<Wix/>\n")),
                            ("a link to a source", lambda: source.symlink_to(self.tmp / "elsewhere.wxs"))):
            with self.subTest(what):
                source.unlink()
                write()
                result = run_installer("--image", image, "--type", "msi", "--output", msi, "--replace")
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"{source} exists and is no WiX source that make-installer wrote", result.stderr)
                self.assertEqual(msi.read_bytes(), made)
                self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["Hello.msi", "Hello.wxs"])
        self.assertEqual(os.readlink(source), str(self.tmp / "elsewhere.wxs"))

    def test_a_link_in_the_outputs_place_is_kept_without_replace(self):
        image = self.windows_image()
        for what, target in (("a link to nothing", "nowhere"), ("a link to a package", "elsewhere.msi")):
            with self.subTest(what):
                (self.tmp / "elsewhere.msi").write_bytes(b"someone else's")
                msi = self.out / "Hello.msi"
                msi.symlink_to(target)
                result = run_installer("--image", image, "--type", "msi", "--output", msi)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("exists; give --replace to replace it", result.stderr)
                self.assertEqual(os.readlink(msi), target)
                self.assertEqual(sorted(p.name for p in self.out.iterdir()), ["Hello.msi"])
                self.assertEqual((self.tmp / "elsewhere.msi").read_bytes(), b"someone else's")
                msi.unlink()

    def test_a_missing_tool_names_its_debian_package(self):
        image = self.windows_image()
        # A PATH without wixl, msibuild and osslsigncode (the interpreter is started by its full path).
        empty = self.tmp / "empty-path"
        empty.mkdir()
        env = dict(os.environ, PATH=str(empty))
        self.assert_refused(["--image", image, "--type", "msi", "--output", self.out / "Hello.msi"],
                            "wixl not found: install the Debian package wixl", env=env)
        self.assert_refused(["--image", self.windows_image(target="windows-arm64"), "--type", "msi", "--output",
                             self.out / "Hello.msi"], "not found: install the Debian package", env=env)
        linux = self.tmp / "linux-image"
        linux.mkdir()
        (linux / "app").mkdir()
        (linux / "hello").write_bytes(b"\x7fELF")
        write_stamp(linux, tool="make-image", name="hello", target="linux", launcher="hello", version="1.0")
        self.assert_refused(["--image", linux, "--type", "deb", "--output", self.out / "a.deb"],
                            "dpkg-deb not found: install the Debian package dpkg", env=env)


class DebEntryTest(InstallerTest):
    """The desktop entry of a name that needs quoting, and an icon of a size the icon theme has no folder for."""

    def test_quoted_exec_and_pixmaps_icon(self):
        with open(os.path.realpath(sys.executable), "rb") as program:
            header = program.read(64)
        launcher = self.tmp / "launcher"
        launcher.write_bytes(header)
        launcher.chmod(0o755)
        runtime = self.tmp / "runtime-linux"
        for library in ("lib/libjli.so", "lib/server/libjvm.so"):
            (runtime / library).parent.mkdir(parents=True, exist_ok=True)
            (runtime / library).write_bytes(header)
        icon = self.tmp / "odd.png"
        icon.write_bytes(pe_fixture.png_image(40, 30, b"\x10\x20\x30\xff" * 40 * 30))
        name = 'Say "$HOME" 100% `now`'
        image = make_image(self.tmp / "images" / "odd", name, "linux", launcher, self.jar, runtime=runtime,
                           icon=icon)
        deb = self.out / "say.deb"
        self.installer("--image", image, "--type", "deb", "--package-name", "say", "--output", deb)
        unpacked = self.tmp / "unpacked"
        subprocess.run(["dpkg-deb", "-x", str(deb), str(unpacked)], check=True)
        entry = unpacked / "usr" / "share" / "applications" / "say.desktop"
        validated = subprocess.run(["desktop-file-validate", str(entry)], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
        self.assertEqual((validated.returncode, validated.stdout), (0, ""))
        # Quoted, with '"', '`' and '$' escaped by a backslash, then that backslash doubled, and '%' as '%%'.
        self.assertIn(r'''
Exec="/opt/say/Say \\"\\$HOME\\" 100%% \\`now\\`"
''', entry.read_text())
        self.assertEqual((unpacked / "usr" / "share" / "pixmaps" / "say.png").read_bytes(), icon.read_bytes())
        self.assertFalse((unpacked / "usr" / "share" / "icons").exists())


class MsiPackageTest(InstallerTest):
    """The packages' tables and summary, read back with msiinfo and msidump."""

    def build(self, image, name="Hello.msi", *options):
        output = self.out / name
        self.installer("--image", image, "--type", "msi", "--output", output, "--replace", *options)
        return output

    def test_the_identity_names_and_versions_the_package(self):
        image = self.windows_image(version="1.7.14-SNAPSHOT", vendor="Grüße & Co.", description="Says hello",
                                   copyright="© 2027 Grüße & Co.")
        msi = self.build(image)
        properties = msi_properties(msi)
        self.assertEqual({k: properties[k] for k in ("ProductName", "ProductVersion", "Manufacturer", "ALLUSERS",
                                                     "ARPCOMMENTS", "ARPPRODUCTICON")},
                         {"ProductName": "Hello", "ProductVersion": "1.7.14", "Manufacturer": "Grüße & Co.",
                          "ALLUSERS": "1", "ARPCOMMENTS": "Says hello", "ARPPRODUCTICON": "ProductIcon.exe"})
        summary = msi_summary(msi)
        self.assertEqual((summary["Template"], summary["Author"], summary["Subject"], summary["Comments"]),
                         ("x64;1033", "Grüße & Co.", "Says hello", "© 2027 Grüße & Co."))
        registry = {(r["Key"], r["Name"]): r["Value"] for r in msi_table(msi, "Registry") if r["Root"] == "2"}
        self.assertEqual(registry[("Software\\Grüße & Co.\\Hello", "Version")], "1.7.14-SNAPSHOT")
        self.assertEqual(registry[("Software\\Grüße & Co.\\Hello", "InstallDir")], "[INSTALLDIR]")
        # The WiX source stays beside the package.
        self.assertIn('Version="1.7.14"', (self.out / "Hello.wxs").read_text(encoding="utf-8"))

    def test_texts_reach_the_tables_as_written(self):
        # wixl's preprocessor reads "$", Windows Installer formats registry keys and values ("[...]").
        image = copy_image(self.windows_image(), self.tmp / "texts", product_name="Hello $5 [ProductName] 100%",
                           vendor="Ex [Manufacturer] $ Ltd", description="Costs $5 [x]", version="1.2.3-[rc]")
        msi = self.build(image, "Hello.msi", "--file-association", "hello:Doc [1] $2")
        properties = msi_properties(msi)
        self.assertEqual((properties["ProductName"], properties["Manufacturer"], properties["ARPCOMMENTS"]),
                         ("Hello $5 [ProductName] 100%", "Ex [Manufacturer] $ Ltd", "Costs $5 [x]"))
        self.assertEqual([r["Name"] for r in msi_table(msi, "Shortcut")], ["Hello $5 [ProductName] 100%"])
        registry = {(r["Key"], r["Name"]): r["Value"] for r in msi_table(msi, "Registry")}
        # "[\\[]" and "[\\]]" are Windows Installer's escapes of "[" and "]".
        self.assertEqual(registry[("Software\\Ex [\\[]Manufacturer[\\]] $ Ltd\\Hello", "Version")],
                         "1.2.3-[\\[]rc[\\]]")
        self.assertEqual(registry[("Software\\Classes\\ExManufacturerLtd.Hello.hello", "")], "Doc [\\[]1[\\]] $2")

    def test_every_file_but_the_stamp_is_installed_in_a_64bit_component_of_its_own(self):
        image = self.windows_image()
        msi = self.build(image)
        directories = {r["Directory"]: r for r in msi_table(msi, "Directory")}

        def path_of(directory):
            parts = []
            while directory != "INSTALLDIR":
                row = directories[directory]
                parts.append(row["DefaultDir"].split("|")[-1])
                directory = row["Directory_Parent"]
            return "/".join(reversed(parts))

        components = {r["Component"]: r for r in msi_table(msi, "Component")}
        files = msi_table(msi, "File")
        installed = sorted("/".join(filter(None, (path_of(components[f["Component_"]]["Directory_"]),
                                                  f["FileName"].split("|")[-1]))) for f in files)
        expected = sorted(p.relative_to(image).as_posix() for p in image.rglob("*")
                          if p.is_file() and p.name != ".tarvik-image")
        self.assertEqual(installed, expected)
        self.assertEqual(directories["INSTALLDIR"]["Directory_Parent"], "ProgramFiles64Folder")
        self.assertEqual(len({f["Component_"] for f in files}), len(files))
        for component in components.values():
            self.assertTrue(int(component["Attributes"]) & COMPONENT_64BIT, component)
        extracted = extract_msi(msi, self.tmp / "extracted")
        self.assertEqual(extracted["Hello/Hello.exe"], (image / "Hello.exe").read_bytes())

    def test_codes_are_stable_and_follow_vendor_and_name(self):
        first = self.build(self.windows_image(version="1.0", vendor="Example Ltd"), "first.msi")
        second = self.build(self.windows_image(version="2.3", vendor="Example Ltd", directory="second"), "second.msi")
        other_vendor = self.build(self.windows_image(vendor="Other Ltd", directory="other"), "other.msi")
        other_name = self.build(self.windows_image(name="Bye", vendor="Example Ltd"), "bye.msi")
        codes = [msi_properties(p)["UpgradeCode"] for p in (first, second, other_vendor, other_name)]
        self.assertEqual(codes[0], codes[1])
        self.assertEqual(len(set(codes)), 3)
        self.assertNotEqual(msi_properties(first)["ProductCode"], msi_properties(second)["ProductCode"])
        guids = [{r["Component"]: r["ComponentId"] for r in msi_table(p, "Component")} for p in (first, second)]
        self.assertEqual(guids[0], guids[1])
        # The major upgrade finds every older version of the same upgrade code, and refuses newer ones.
        upgrade = msi_table(first, "Upgrade")
        self.assertEqual({r["UpgradeCode"] for r in upgrade}, {codes[0]})
        self.assertEqual(sorted(r["ActionProperty"] for r in upgrade), ["WIX_DOWNGRADE_DETECTED",
                                                                        "WIX_UPGRADE_DETECTED"])

    def test_per_user_scope_shortcuts_and_associations(self):
        image = self.windows_image(vendor="Example Ltd")
        msi = self.build(image, "Hello.msi", "--scope", "per-user", "--desktop-shortcut", "--file-association",
                         "hello:Hello document", "--file-association", ".hlo")
        self.assertNotIn("ALLUSERS", msi_properties(msi))
        directories = {r["Directory"]: r for r in msi_table(msi, "Directory")}
        self.assertEqual(directories["INSTALLDIR"]["Directory_Parent"], "UserPrograms")
        self.assertEqual(directories["UserPrograms"]["Directory_Parent"], "LocalAppDataFolder")
        shortcuts = {r["Directory_"]: r for r in msi_table(msi, "Shortcut")}
        self.assertEqual(sorted(shortcuts), ["DesktopFolder", "ProgramMenuFolder"])
        for shortcut in shortcuts.values():
            self.assertEqual((shortcut["Target"], shortcut["WkDir"], shortcut["Icon_"]),
                             ("[#Launcher]", "INSTALLDIR", ""))
        registry = {(r["Key"], r["Name"]): r["Value"] for r in msi_table(msi, "Registry")}
        self.assertEqual({r["Root"] for r in msi_table(msi, "Registry")}, {"1"})  # HKCU
        classes = "Software\\Classes\\"
        self.assertEqual(registry[(classes + ".hello", "")], "ExampleLtd.Hello.hello")
        self.assertEqual(registry[(classes + "ExampleLtd.Hello.hello", "")], "Hello document")
        self.assertEqual(registry[(classes + "ExampleLtd.Hello.hello\\shell\\open\\command", "")],
                         '"[#Launcher]" "%1"')
        self.assertEqual(registry[(classes + ".hlo", "")], "ExampleLtd.Hello.hlo")
        self.assertEqual(registry[(classes + "ExampleLtd.Hello.hlo", "")], "Hello file")

    def test_an_arm64_package_has_the_arm64_template_and_64bit_components(self):
        image = self.windows_image(target="windows-arm64", vendor="Example Ltd", description="Says hello")
        msi = self.build(image)
        x64 = self.build(self.windows_image(target="windows-x64", vendor="Example Ltd", description="Says hello"),
                         "x64.msi")
        summary = msi_summary(msi)
        self.assertEqual((summary["Template"], summary["Subject"], summary["Author"]),
                         ("Arm64;1033", "Says hello", "Example Ltd"))
        self.assertGreaterEqual(int(summary["Version"].split()[0]), 500)  # Windows Installer 5.0 knows ARM64
        dump = self.tmp / "dump"
        dump.mkdir()
        # msidump writes the Icon table's streams into the current directory (Icon/), whatever -d says.
        subprocess.run(["msidump", "-d", str(dump), str(msi)], check=True, stdout=subprocess.PIPE, cwd=dump)
        component_rows = (dump / "Component.idt").read_text().splitlines()[3:]
        self.assertTrue(component_rows)
        for row in component_rows:
            self.assertTrue(int(row.split("\t")[3]) & COMPONENT_64BIT, row)
        self.assertIn("INSTALLDIR\tProgramFiles64Folder\tHello", (dump / "Directory.idt").read_text())
        # Apart from the summary, the package is the x64 one of the same image.
        self.assertEqual(msi_table(msi, "Component"), msi_table(x64, "Component"))
        self.assertIn("Arm64;1033", (self.out / "Hello.wxs").read_text())


class SigningTest(InstallerTest):
    """The exe and the package signed with a test CA's certificate; certificates that cannot sign refused."""

    @classmethod
    def setUpClass(cls):
        cls.ca_dir = pathlib.Path(tempfile.mkdtemp(prefix="make-installer-ca-"))
        cls.certificates = TestCertificates(cls.ca_dir / "ca")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.ca_dir, ignore_errors=True)

    def sign_args(self, pkcs12, source="file"):
        if source == "file":
            return ["--sign", pkcs12, "--sign-password-file", self.certificates.password_file]
        return ["--sign", pkcs12, "--sign-password-env", "TEST_SIGNING_PASSWORD"]

    def test_exe_and_package_are_signed_and_verify_against_the_ca(self):
        log = self.tmp / "commands.log"
        env = dict(os.environ, PATH=recording_tools(self.tmp / "bin", log),
                   TEST_SIGNING_PASSWORD=self.certificates.PASSWORD)
        for target in ("windows-x64", "windows-arm64"):
            image = self.windows_image(target=target, vendor="Example Ltd")
            for source in ("file", "env"):
                with self.subTest(target=target, password=source):
                    msi = self.out / f"{target}-{source}.msi"
                    result = self.installer("--image", image, "--type", "msi", "--output", msi,
                                            *self.sign_args(self.certificates.code_signing, source), env=env)
                    self.assertNotIn(self.certificates.PASSWORD, result.stdout + result.stderr)
                    passed, output = verify(msi, self.certificates.ca)
                    self.assertTrue(passed, output)
                    self.assertIn("Subject: /CN=Example Ltd", output)
                    exe = extract_msi(msi, self.tmp / f"x-{target}-{source}")["Hello/Hello.exe"]
                    (self.tmp / "signed.exe").write_bytes(exe)
                    passed, output = verify(self.tmp / "signed.exe", self.certificates.ca)
                    self.assertTrue(passed, output)
                    # The image itself is left as it was.
                    self.assertEqual(pe_fixture.minimal_pe(PE_MACHINES[target])[:0x40], (image / "Hello.exe")
                                     .read_bytes()[:0x40])
                    self.assertFalse(verify(image / "Hello.exe", self.certificates.ca)[0])
                    # A changed byte in the signed exe's code breaks the signature.
                    tampered = bytearray(exe)
                    tampered[first_section_offset(exe)] ^= 0xFF
                    (self.tmp / "tampered.exe").write_bytes(bytes(tampered))
                    passed, output = verify(self.tmp / "tampered.exe", self.certificates.ca)
                    self.assertFalse(passed, output)
        commands = log.read_text()
        self.assertIn("osslsigncode sign", commands)
        self.assertIn("-readpass", commands)
        self.assertNotIn(self.certificates.PASSWORD, commands)
        # The password files were private and are gone.
        for line in commands.splitlines():
            words = line.split()
            if "-readpass" in words:
                self.assertFalse(pathlib.Path(words[words.index("-readpass") + 1]).exists())

    def test_a_pkcs12_file_in_the_legacy_encryption_signs(self):
        msi = self.out / "Hello.msi"
        self.installer("--image", self.windows_image(), "--type", "msi", "--output", msi,
                       *self.sign_args(self.certificates.legacy))
        passed, output = verify(msi, self.certificates.ca)
        self.assertTrue(passed, output)

    def test_an_empty_password_is_one(self):
        # A PKCS#12 file may have the empty password; an empty variable given for one that has another is
        # the wrong password.
        empty = self.tmp / "empty-password.p12"
        certificates = self.certificates
        certificates.openssl("pkcs12", "-export", "-in", certificates.dir / "code.pem", "-inkey",
                             certificates.dir / "code.key", "-out", empty, "-passout", "pass:")
        env = dict(os.environ, TEST_SIGNING_PASSWORD="")
        msi = self.out / "Hello.msi"
        image = self.windows_image()
        result = run_installer("--image", image, "--type", "msi", "--output", msi,
                               *self.sign_args(certificates.code_signing, "env"), env=env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("the password does not open the certificate file", result.stderr)
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), [])
        self.installer("--image", image, "--type", "msi", "--output", msi, *self.sign_args(empty, "env"), env=env)
        passed, output = verify(msi, certificates.ca)
        self.assertTrue(passed, output)

    def test_a_run_stopped_by_a_signal_leaves_neither_package_nor_password(self):
        # An osslsigncode of its own that hands over its arguments and then waits to be stopped, so that the
        # signal comes while the password is in its file and the package is half made.
        fifo = self.tmp / "signing-runs"
        os.mkfifo(fifo)
        tools = self.tmp / "bin"
        tools.mkdir()
        (tools / "osslsigncode").write_text(f'#!/bin/sh\necho $$ "$@" > "{fifo}"\nexec sleep 600\n')
        (tools / "osslsigncode").chmod(0o755)
        env = dict(os.environ, PATH=f"{tools}{os.pathsep}{os.environ['PATH']}")
        image = self.windows_image()
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                process = subprocess.Popen([sys.executable, str(REPO / "tools" / "make-installer"), "--image",
                                            str(image), "--type", "msi", "--output", str(self.out / "Hello.msi"),
                                            *map(str, self.sign_args(self.certificates.code_signing))],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
                with open(fifo) as runs:
                    words = runs.read().split()
                process.send_signal(signal_number)
                _, stderr = process.communicate()
                self.assertEqual(process.returncode, 128 + signal_number, stderr)
                self.assertFalse(pathlib.Path(words[words.index("-readpass") + 1]).exists())
                self.assertEqual(sorted(p.name for p in self.out.iterdir()), [])
                with self.assertRaises(ProcessLookupError):
                    os.kill(int(words[0]), 0)

    def test_certificates_that_cannot_sign_are_refused_with_the_reason(self):
        image = self.windows_image()
        wrong = self.tmp / "wrong-password"
        wrong.write_text("not the password\n")
        env = dict(os.environ)
        env.pop("TEST_SIGNING_PASSWORD", None)
        cases = [
            ("expired", self.sign_args(self.certificates.expired),
             "the certificate CN = Old Example expired on 2021-01-01 00:00 UTC"),
            ("not yet valid", self.sign_args(self.certificates.future),
             "the certificate CN = Future Example is valid only from 2040-01-01 00:00 UTC"),
            ("not for code signing", self.sign_args(self.certificates.server),
             "is not for code signing (its extended key usage is TLS Web Server Authentication)"),
            ("wrong password", ["--sign", self.certificates.code_signing, "--sign-password-file", wrong],
             "the password does not open the certificate file"),
            ("unset variable", self.sign_args(self.certificates.code_signing, "env"),
             "the environment variable TEST_SIGNING_PASSWORD (--sign-password-env) is not set"),
            ("no password", ["--sign", self.certificates.code_signing], "needs the certificate's password"),
            ("no certificate", self.sign_args(self.tmp / "none.p12"), "does not exist"),
        ]
        for what, args, message in cases:
            with self.subTest(what):
                result = run_installer("--image", image, "--type", "msi", "--output", self.out / "Hello.msi", *args,
                                       env=env)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertNotIn(self.certificates.PASSWORD, result.stderr)
                self.assertEqual(sorted(p.name for p in self.out.iterdir()), [])

    def test_a_timestamp_url_is_asked_and_its_failure_reported(self):
        # Nothing listens on the discard port here: the signing fails there, and nothing is left behind.
        log = self.tmp / "commands.log"
        env = dict(os.environ, PATH=recording_tools(self.tmp / "bin", log, ("osslsigncode",)))
        result = run_installer("--image", self.windows_image(), "--type", "msi", "--output", self.out / "Hello.msi",
                               *self.sign_args(self.certificates.code_signing), "--timestamp-url",
                               "http://127.0.0.1:9/", env=env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("signing Hello.exe (osslsigncode) failed", result.stderr)
        self.assertIn("-ts http://127.0.0.1:9/", log.read_text())
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), [])


@unittest.skipUnless(LINUX_LAUNCHER.is_file(), f"the Linux launcher {LINUX_LAUNCHER} is not built")
class DebPackageTest(ClassTempDirTest):
    """A Linux image with a jlink runtime as a .deb: read back, installed into a throw-away root, started, removed."""

    tmp_prefix = "make-installer-deb-"

    @classmethod
    def set_up_class(cls):
        jar = compile_hello(cls.tmp)
        icon = cls.tmp / "hello.png"
        icon.write_bytes(pe_fixture.png_image(48, 48, b"\x10\x20\x30\xff" * 48 * 48))
        cls.image = make_image(cls.tmp / "Hello", "Hello", "linux", LINUX_LAUNCHER, jar, version="1.7.14-SNAPSHOT",
                               product_name="Hello World", vendor="Example Ltd", description="Says hello",
                               copyright="© 2027 Example Ltd", icon=icon, extra=["--jlink-modules", "java.base"])
        cls.deb = cls.tmp / "hello.deb"
        result = run_installer("--image", cls.image, "--type", "deb", "--usr-bin-link", "--maintainer",
                               "Example Ltd <packages@example.com>", "--output", cls.deb)
        if result.returncode != 0:
            raise AssertionError(result.stderr)

    def dpkg_deb(self, *args):
        return subprocess.run(["dpkg-deb", *args, str(self.deb)], stdout=subprocess.PIPE, check=True,
                              text=True).stdout

    def test_metadata_from_the_identity(self):
        fields = dict(line.split(": ", 1) for line in self.dpkg_deb("-f").splitlines())
        architecture = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE, text=True,
                                      check=True).stdout.strip()
        self.assertEqual({k: fields[k] for k in ("Package", "Version", "Architecture", "Maintainer", "Description")},
                         {"Package": "hello", "Version": "1.7.14-SNAPSHOT", "Architecture": architecture,
                          "Maintainer": "Example Ltd <packages@example.com>", "Description": "Says hello"})
        self.assertGreater(int(fields["Installed-Size"]), 1000)

    def test_contents(self):
        listing = {}
        for line in self.dpkg_deb("-c").splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            listing[path.split(" -> ")[0].lstrip(".")] = (mode, owner, path.partition(" -> ")[2])
        image_files = sorted("/opt/hello/" + p.relative_to(self.image).as_posix() for p in self.image.rglob("*")
                             if p.is_file() and p.name != ".tarvik-image")
        self.assertEqual(sorted(p for p, (mode, _, _) in listing.items() if p.startswith("/opt/hello/")
                                and not mode.startswith("d")), image_files)
        self.assertEqual({owner for _, owner, _ in listing.values()}, {"root/root"})
        self.assertEqual(listing["/opt/hello/Hello"][0], "-rwxr-xr-x")
        self.assertEqual(listing["/usr/bin/hello"], ("lrwxrwxrwx", "root/root", "/opt/hello/Hello"))
        self.assertEqual(listing["/usr/share/icons/hicolor/48x48/apps/hello.png"][0], "-rw-r--r--")
        self.assertIn("/usr/share/applications/hello.desktop", listing)
        self.assertIn("/usr/share/doc/hello/copyright", listing)

    def test_installed_started_and_removed_in_a_throw_away_root(self):
        root, admin = self.tmp / "root", self.tmp / "admin"
        for directory in (root, admin / "updates", admin / "info", admin / "triggers"):
            directory.mkdir(parents=True, exist_ok=True)
        (admin / "status").write_text("")
        dpkg = ["dpkg", f"--instdir={root}", f"--admindir={admin}", "--force-not-root", "--log=/dev/null"]
        installed = subprocess.run([*dpkg, "--install", str(self.deb)], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
        self.assertEqual(installed.returncode, 0, installed.stdout)
        entry = root / "usr" / "share" / "applications" / "hello.desktop"
        validated = subprocess.run(["desktop-file-validate", str(entry)], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
        self.assertEqual((validated.returncode, validated.stdout), (0, ""))
        self.assertEqual(entry.read_text(), "[Desktop Entry]\nType=Application\nName=Hello World\nComment=Says hello\n"
                                            'Exec="/opt/hello/Hello"\nTerminal=false\nIcon=hello\n')
        self.assertEqual((root / "usr/share/icons/hicolor/48x48/apps/hello.png").read_bytes(),
                         (self.image / "app" / ".icon.png").read_bytes())
        env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "TARVIK_DEBUG")}
        env["LC_ALL"] = "C.UTF-8"
        launcher = root / "opt" / "hello" / "Hello"
        started = subprocess.run([str(launcher), "one", "two words"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=env, timeout=120)
        self.assertEqual(started.returncode, 0, started.stderr.decode(errors="replace"))
        output = started.stdout.decode("utf-8")
        self.assertTrue(output.startswith("arg[0]: [one]\narg[1]: [two words]\n"), output)
        self.assertIn(f"tarvik.app-path: [{launcher}]\n", output)
        self.assertIn(f"java.class.path: [{launcher.parent / 'app' / 'hello.jar'}]\n", output)
        listed = subprocess.run([*dpkg, "--listfiles", "hello"], stdout=subprocess.PIPE, text=True, check=True)
        self.assertIn("/opt/hello/runtime/lib/libjli.so", listed.stdout)
        removed = subprocess.run([*dpkg, "--purge", "hello"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 text=True)
        self.assertEqual(removed.returncode, 0, removed.stdout)
        self.assertEqual(list(root.iterdir()), [])
