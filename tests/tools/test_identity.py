"""The application's identity in its Windows executable, and the launcher variants."""

import struct
import zlib

import pe_fixture

from imagetest import (ExeReadBack, TempDirTest, assert_same_program, check_pe, fake_launcher,
                       manifest_without_identity, run_make_image, icon_file_fixture)
from makeimage import identity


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
        icon, images = icon_file_fixture(self.inputs)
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
        for vendor, name, expected in ((None, "Hello", "Hello"), ("Example", "Hello", "Example.Hello"),
                                       ("Example Ltd.", "my app", "Example_Ltd.my_app"),
                                       (None, "Grüße 世界", "Gr__e___"), ("...", "x-y_z.1", "x-y_z.1"),
                                       (None, "..a", "a")):
            with self.subTest(vendor=vendor, name=name):
                self.assertEqual(identity.manifest_identity_name(vendor, name), expected)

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
        _, exe = self.make("windows-x64", "--icon", icon_file_fixture(self.inputs)[0], launcher=launcher)
        after = exe.read_bytes()
        self.assertNotEqual(pe_fixture.header_field(after, "CheckSum"), 0)
        self.assertEqual(pe_fixture.header_field(after, "CheckSum"), pe_fixture.pe_checksum(after))


def fixed_crc(png):
    """PNG with the checksum of its header chunk made right again after an edit of the header."""
    body = png[12:12 + 4 + 13]
    return png[:29] + zlib.crc32(body).to_bytes(4, "big") + png[33:]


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
        cut_ico.write_bytes(icon_file_fixture(self.inputs)[0].read_bytes()[:200])
        no_images = self.inputs / "none.ico"
        no_images.write_bytes(pe_fixture.ico_file([]))
        not_an_icon = self.inputs / "icon.ico"
        not_an_icon.write_bytes(b"GIF89a")
        cursor = self.inputs / "cursor.cur"
        cursor.write_bytes(b"\0\0\2\0\1\0" + bytes(16))
        ansi_launcher = fake_launcher(self.tmp, "windows-arm64")
        damaged = self.damaged_icons()
        return [
            (f"damaged icon: {what}", (linux if what.startswith("linux") else windows) + ["--icon", path], message)
            for what, (path, message) in damaged.items()
        ] + [
            ("version with five parts", windows + ["--app-version", "1.2.3.4.5"], "starts with 5 numbers"),
            ("version with five parts and a label", windows + ["--app-version", "1.2.3.4.5-rc"],
             "starts with 5 numbers"),
            ("version starting with a word", windows + ["--app-version", "beta-1.0"],
             "does not start with a number"),
            ("version starting with a blank", windows + ["--app-version", " 1.0"], "does not start with a number"),
            ("version with a line break", windows + ["--app-version", "1.0\nx"], "holds a line break"),
            ("product name with a line break", windows + ["--product-name", "A\rB"], "holds a line break"),
            ("empty product name", windows + ["--product-name", ""], "--product-name is empty"),
            ("empty version", windows + ["--app-version", ""], "--app-version is empty"),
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
            # A Linux image keeps its identity for the installer step, checked as for Windows.
            ("icon of another format for linux", linux + ["--icon", not_an_icon],
             "neither an icon file (.ico) nor a PNG"),
            ("version for linux", linux + ["--app-version", "v1"], "does not start with a number"),
            ("ansi for linux", linux + ["--ansi"], "--ansi picks the Windows launcher"),
            ("console for linux", linux + ["--console"], "--console picks the console variant"),
            ("utf8 and ansi", windows + ["--utf8", "--ansi"], "give only one of --utf8 and --ansi"),
            ("ansi with the UTF-8 launcher", windows + ["--ansi"], "is the UTF-8 variant"),
            ("console with a GUI launcher", windows + ["--console"], "is not a console program"),
            ("utf8 with the ANSI launcher", self.base_args(launcher=ansi_launcher) + ["--utf8"],
             "is not the UTF-8 variant"),
        ]

    def damaged_icons(self):
        """Icons that Windows would show blank, each with a part of make-image's message."""
        good = pe_fixture.png_image(16, 16, b"\x10\x20\x30\xff" * 256)
        header_end = 8 + 8 + 13 + 4
        bitmap = pe_fixture.bitmap_icon_image(16, b"\0\0\xff\xff")
        bad_crc = bytearray(good)
        bad_crc[header_end - 1] ^= 1
        short_rows = pe_fixture.png_image(16, 16, b"\x10\x20\x30\xff" * 255)
        short_rows = short_rows[:16] + (16).to_bytes(4, "big") + (16).to_bytes(4, "big") + short_rows[24:]
        def file(name, content):
            path = self.inputs / name
            path.write_bytes(content)
            return path
        return {
            "PNG cut after its header": (file("cut.png", good[:header_end]), "is cut short before its end chunk"),
            "linux, PNG cut after its header": (file("cut2.png", good[:header_end]), "is cut short"),
            "PNG of 8 bytes": (file("eight.png", good[:8]), "is cut short before its end chunk"),
            "PNG with a wrong checksum": (file("crc.png", bytes(bad_crc)), "the checksum of its 'IHDR' chunk is wrong"),
            "PNG whose pixel data is short": (file("short.png", fixed_crc(short_rows)), "bytes of its rows"),
            "bitmap header without pixels": (file("bare.ico", pe_fixture.ico_file([(16, 16, 32, bitmap[:40])])),
                                             "image 1 (16x16): its bitmap holds 40 of the 1064 bytes"),
            "bitmap larger than its directory entry": (
                file("mismatch.ico", pe_fixture.ico_file([(32, 32, 32, bitmap)])),
                "image 1 is 16x16 pixels, but the file's directory says 32x32"),
            "PNG in an icon file, cut short": (file("cutpng.ico", pe_fixture.ico_file([(16, 16, 32, good[:-12])])),
                                               "image 1 (16x16): it is cut short before its end chunk"),
        }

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
