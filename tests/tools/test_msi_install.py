"""The MSI packages of make-installer installed, started, upgraded and removed under Wine.

Each class has a Wine prefix and a home directory of its own (Wine links the prefix's
Desktop and Documents folders to $HOME), which it compares before and after: the
uninstall must leave no file, folder or registry entry of the package behind.
"""

import os
import re
import struct
import subprocess
import unittest

import pe_fixture
from imagetest import ClassTempDirTest
from installer_fixture import REPO, make_image, msi_properties, run_installer, runtime_of, write_jar

WINDOWS_PRESET = os.environ.get("TARVIK_TEST_WINDOWS_PRESET", "windows-x64")
ARM64 = WINDOWS_PRESET == "windows-arm64"
LAUNCHER = REPO / "build" / WINDOWS_PRESET / "bin" / "applauncher-utf8.exe"
STANDIN_RUNTIME = REPO / "build" / WINDOWS_PRESET / "standin" / "runtime"
WINE_RUN = [str(REPO / "cmake" / "wine-run"), *(["--arm64"] if ARM64 else [])]
# Where the package's INSTALLDIR lands. The arm64 Wine 8's msiexec sets none of the folder properties
# (ProgramFiles64Folder, ProgramFilesFolder, ... are empty whatever the package's Template), so the
# folder resolves to its parent, the root of C:. Windows on ARM64 installs it under C:\Program Files.
INSTALL_DIR = "C:\\Hello\\" if ARM64 else "C:\\Program Files\\Hello\\"
# msiexec's own bookkeeping (HKLM, HKCU, and its folders for all users and for one), which it keeps,
# empty, after the last package has gone.
INSTALLER_KEYS = re.compile(r"^(Software\\Classes\\Installer|Software\\Microsoft\\Windows\\CurrentVersion\\Installer"
                            r"|Software\\Microsoft\\Installer)(\\|$)")
INSTALLER_FOLDERS = {"drive_c/windows/Installer", "drive_c/users/root/AppData/Roaming/Microsoft/Installer"}
# Keys that Wine itself rewrites as it starts (the network adapters it finds), which no package writes.
WINE_KEYS = {"HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards"}


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def lnk_target(data):
    """The local target path of a shell link (.lnk) file, and whether it names an icon of its own."""
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if not flags & 0x2:  # HasLinkInfo
        return None, bool(flags & 0x40)
    base_offset = struct.unpack_from("<I", data, at + 16)[0]
    start = at + base_offset
    return data[start:data.index(b"\0", start)].decode("cp1252"), bool(flags & 0x40)


def read_registry_file(path):
    """{key: [value lines]} of a Wine registry file."""
    keys, current = {}, None
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("["):
            current = line[1:line.rindex("]")].replace("\\\\", "\\")
            keys[current] = []
        elif current is not None and line and not line.startswith("#"):
            keys[current].append(line)
    return keys


class WinePrefixTest(ClassTempDirTest):
    """A Wine prefix and home directory of the class's own."""

    tmp_prefix = "make-installer-wine-"

    @classmethod
    def set_up_class(cls):
        cls.home = cls.tmp / "home"
        cls.home.mkdir()
        cls.prefix = cls.tmp / "prefix"
        cls.env = dict(os.environ, HOME=str(cls.home), LAUNCHER_WINEPREFIX=str(cls.prefix))
        cls.env.pop("TARVIK_DEBUG", None)
        subprocess.run([*WINE_RUN, "--prepare"], env=cls.env, check=True, timeout=300)
        (cls.tmp / "images").mkdir()
        cls.make_packages()

    @classmethod
    def make_packages(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        subprocess.run([*WINE_RUN, "--end-session"], env=cls.env)
        super().tearDownClass()

    def wine(self, *args, check_code=None):
        result = subprocess.run([*WINE_RUN, *map(str, args)], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=300)
        if check_code is not None:
            self.assertEqual(result.returncode, check_code, result.stderr.decode(errors="replace"))
        return result

    def msiexec(self, action, package, code=0):
        self.wine("msiexec", action, windows_path(package), "/qn", check_code=code)

    def snapshot(self):
        """Every file and folder of the prefix and the home directory, and the registry's software keys."""
        subprocess.run([*WINE_RUN, "--end-session"], env=self.env, check=True)
        paths = set()
        for top, name in ((self.prefix / "drive_c", "drive_c"), (self.home, "home")):
            for path in top.rglob("*"):
                paths.add(f"{name}/{path.relative_to(top).as_posix()}")
        registry = {}
        for file, prefix in (("system.reg", "HKLM"), ("user.reg", "HKCU")):
            for key, values in read_registry_file(self.prefix / file).items():
                # Wine rewrites HKLM\System (devices, drivers) on every start; packages here write none of it.
                if prefix == "HKLM" and not key.startswith("Software\\"):
                    continue
                if f"{prefix}\\{key}".startswith(tuple(WINE_KEYS)):
                    continue
                registry[f"{prefix}\\{key}"] = sorted(values)
        return paths, registry

    def assert_left_as_before(self, before):
        after_paths, after_registry = self.snapshot()
        before_paths, before_registry = before
        self.assertEqual(sorted(before_paths - after_paths), [])
        self.assertEqual(sorted(p for p in after_paths - before_paths if p not in INSTALLER_FOLDERS), [])
        for folder in INSTALLER_FOLDERS & (after_paths - before_paths):
            self.assertEqual(list((self.prefix / folder).iterdir()), [])
        changed = {k for k in before_registry.keys() | after_registry.keys()
                   if before_registry.get(k) != after_registry.get(k)}
        left = sorted(k for k in changed if not (k not in before_registry and after_registry[k] == []
                                                 and INSTALLER_KEYS.match(k.split("\\", 1)[1])))
        self.assertEqual(left, [])

    def start(self, *args, report_name="report.txt"):
        """Runs ARGS under Wine with the stand-in runtime's report: {fact: value}, argv decoded."""
        report = self.tmp / report_name
        if report.exists():
            report.unlink()
        env = dict(self.env, STANDIN_REPORT_FILE=windows_path(report))
        result = subprocess.run([*WINE_RUN, *map(str, args)], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertTrue(report.exists(), f"{args} did not start the application")
        facts = dict(line.split("=", 1) for line in report.read_text().splitlines())
        argv = [bytes.fromhex(facts[f"argv.{i}"]).decode("utf-8") for i in range(int(facts["argc"]))]
        return argv, bytes.fromhex(facts["cwd"]).decode("utf-8")

    def registry_values(self, key):
        result = self.wine("reg", "query", key)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode("utf-8", errors="replace").splitlines():
            match = re.match(r"^    (.+?)    (REG_\w+)    ?(.*)$", line)
            if match:
                values[match.group(1)] = match.group(3)
        return values

    def uninstall_entry(self, package):
        code = msi_properties(package)["ProductCode"]
        return self.registry_values(f"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{code}")

@unittest.skipUnless(LAUNCHER.is_file() and (STANDIN_RUNTIME / "bin" / "jli.dll").is_file(),
                     f"the {WINDOWS_PRESET} launcher or its stand-in runtime is not built under {REPO / 'build'}")
class MsiInstallTest(WinePrefixTest):
    """An image's package installs silently, starts the application three ways, upgrades and uninstalls cleanly."""

    @classmethod
    def make_packages(cls):
        jar = write_jar(cls.tmp / "hello.jar")
        runtime = runtime_of(STANDIN_RUNTIME, cls.tmp / "runtime")
        cls.packages = {}
        for version, extra in (("1.0.0", False), ("1.1.0", True)):
            image = make_image(cls.tmp / "images" / version, "Hello", WINDOWS_PRESET, LAUNCHER, jar,
                               runtime=runtime, version=version, vendor="Example Ltd",
                               description="Says hello", extra=["--no-restart"])
            if extra:
                (image / "app" / "notes.txt").write_text("new in 1.1\n")
            for scope in ("per-machine", "per-user"):
                output = cls.tmp / f"Hello-{version}-{scope}.msi"
                result = run_installer("--image", image, "--type", "msi", "--scope", scope, "--desktop-shortcut",
                                       "--file-association", "hello:Hello document", "--output", output)
                if result.returncode != 0:
                    raise AssertionError(result.stderr)
                cls.packages[version, scope] = output

    def shortcuts(self):
        return sorted(p for top in (self.prefix / "drive_c", self.home) for p in top.rglob("Hello.lnk"))

    def open_as_windows_does(self, hive, document):
        """Opens DOCUMENT through the per-user association as Windows does.

        Windows merges HKCU\\Software\\Classes into HKEY_CLASSES_ROOT; Wine 8 does not, so its
        ShellExecute finds no per-user association. The test follows the keys itself: the
        extension's ProgId, its open command, "%1" replaced by the document's path."""
        classes = f"{hive}\\Software\\Classes\\"
        prog_id = self.registry_values(classes + "." + document.suffix[1:])["(Default)"]
        command = self.registry_values(classes + prog_id + "\\shell\\open\\command")["(Default)"]
        words = re.fullmatch(r'"([^"]+)" "%1"', command)
        self.assertIsNotNone(words, command)
        return self.start(words.group(1), windows_path(document))

    def check_installed(self, install_dir, hive, version):
        exe = install_dir + "Hello.exe"
        argv, cwd = self.start(exe, "one")
        self.assertEqual((argv[0], argv[-1]), (exe, "one"))
        # The shortcuts: in the Start menu and on the desktop, the installed exe as target and as icon.
        links = self.shortcuts()
        self.assertEqual(len(links), 2, links)
        self.assertEqual({p.parent.name for p in links}, {"Programs", self.home.name})
        for link in links:
            self.assertEqual(lnk_target(link.read_bytes()), (exe, False))
        argv, cwd = self.start("start", "/wait", "/unix", links[0])
        self.assertEqual((argv[0], cwd), (exe, install_dir.rstrip("\\")))
        # A file with the associated extension opens the application with its path.
        document = self.tmp / "letter.hello"
        document.write_text("hello\n")
        if hive == "HKLM":
            argv, _ = self.start("start", "/wait", "/unix", document)
        else:
            argv, _ = self.open_as_windows_does(hive, document)
        self.assertEqual((argv[0], argv[-1]), (exe, windows_path(document)))
        values = self.registry_values(f"{hive}\\Software\\Example Ltd\\Hello")
        self.assertEqual({k: values[k] for k in ("InstallDir", "Version")},
                         {"InstallDir": install_dir, "Version": version})

    def test_install_start_upgrade_refuse_a_downgrade_and_uninstall(self):
        before = self.snapshot()
        first, second = self.packages["1.0.0", "per-machine"], self.packages["1.1.0", "per-machine"]
        self.msiexec("/i", first)
        self.addCleanup(self.msiexec, "/x", second, None)
        self.addCleanup(self.msiexec, "/x", first, None)
        self.check_installed(INSTALL_DIR, "HKLM", "1.0.0")
        entry = self.uninstall_entry(first)
        self.assertEqual({k: entry[k] for k in ("DisplayName", "DisplayVersion", "Publisher", "Comments")},
                         {"DisplayName": "Hello", "DisplayVersion": "1.0.0", "Publisher": "Example Ltd",
                          "Comments": "Says hello"})
        self.assertEqual(entry["UninstallString"], f"MsiExec.exe /X{msi_properties(first)['ProductCode']}")
        # The newer version replaces the older one.
        self.msiexec("/i", second)
        self.assertIsNone(self.uninstall_entry(first))
        self.assertEqual(self.uninstall_entry(second)["DisplayVersion"], "1.1.0")
        self.check_installed(INSTALL_DIR, "HKLM", "1.1.0")
        installed = self.prefix / "drive_c" / INSTALL_DIR[3:].replace("\\", "/")
        self.assertEqual((installed / "app" / "notes.txt").read_text(), "new in 1.1\n")
        # The older one is refused now (ERROR_INSTALL_FAILURE 1603, of which the exit status keeps the low byte).
        self.msiexec("/i", first, code=1603 & 0xFF)
        self.assertIsNone(self.uninstall_entry(first))
        self.assertEqual(self.uninstall_entry(second)["DisplayVersion"], "1.1.0")
        self.msiexec("/x", second)
        self.assertIsNone(self.uninstall_entry(second))
        self.assert_left_as_before(before)

    def test_a_per_user_package_installs_in_the_users_programs_folder(self):
        before = self.snapshot()
        package = self.packages["1.0.0", "per-user"]
        self.msiexec("/i", package)
        self.addCleanup(self.msiexec, "/x", package, None)
        user = self.wine("cmd", "/c", "echo %LOCALAPPDATA%").stdout.decode().strip()
        self.check_installed(user + "\\Programs\\Hello\\", "HKCU", "1.0.0")
        self.msiexec("/x", package)
        self.assert_left_as_before(before)


class Arm64PackageOnX64Test(WinePrefixTest):
    """The x64 Wine refuses an ARM64 package, as an x64 Windows does."""

    def test_an_x64_machine_refuses_an_arm64_package(self):
        launcher = self.tmp / "arm64-launcher.exe"
        launcher.write_bytes(pe_fixture.minimal_pe(0xAA64))
        image = make_image(self.tmp / "images" / "arm64", "Hello", "windows-arm64", launcher,
                           write_jar(self.tmp / "arm64.jar"))
        package = self.tmp / "Hello-arm64.msi"
        result = run_installer("--image", image, "--type", "msi", "--output", package)
        self.assertEqual(result.returncode, 0, result.stderr)
        before = self.snapshot()
        # ERROR_INSTALL_PLATFORM_UNSUPPORTED 1633, as Windows x64 answers a package of another platform.
        self.msiexec("/i", package, code=1633 & 0xFF)
        self.assert_left_as_before(before)
