"""Images that could not start are refused before anything is written."""

import os
import pathlib
import shutil
import subprocess
import sys

from imagetest import (CLASS_BYTES, MAKE_IMAGE, ELF_MACHINE_NAMES, HOST_ELF_HEADER, TempDirTest, compile_hello,
                       elf_header, fake_launcher, host_elf_machine, module_info_class, pe_header,
                       run_make_image, write_jar, write_module_jar)
from makeimage import binaries, common, jars, java_runtime


# Where a runtime keeps the libraries that a start loads.
RUNTIME_FILES = {"linux": {"launcher": "lib/libjli.so", "jvm": "lib/server/libjvm.so",
                           "splash": "lib/libsplashscreen.so"},
                 "windows": {"launcher": "bin/jli.dll", "jvm": "bin/server/jvm.dll", "splash": "bin/splashscreen.dll"}}


class StartCheckTest(TempDirTest):
    """What would fail only when the user starts the image is refused, with exit code 1 and nothing left
    behind; what cannot be checked yet is named in a note."""

    def runtime(self, name, target="linux", library=None, modules=("java.base",), jvm=True, splash=True,
                jvm_library=None):
        """A runtime whose Java launcher library starts with LIBRARY (default: the header that TARGET needs),
        with a JVM (starting with JVM_LIBRARY, default that header) and a splash screen library unless told
        otherwise, and whose release file lists MODULES (None: no MODULES line)."""
        root = self.inputs / name
        header = HOST_ELF_HEADER if target == "linux" else pe_header(common.PE_MACHINES[target])
        files = {"launcher": library or header}
        if jvm:
            files["jvm"] = jvm_library or header
        if splash:
            files["splash"] = header
        for role, content in files.items():
            path = root / RUNTIME_FILES["linux" if target == "linux" else "windows"][role]
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content)
        release = 'JAVA_VERSION="17.0.15"\n'
        if modules is not None:
            release += 'MODULES="' + " ".join(modules) + '"\n'
        (root / "release").write_text(release)
        return root

    def image_args(self, target, *args):
        return ["--name", "App", "--target", target, "--launcher", fake_launcher(self.tmp, target), *args,
                "--output", self.out / "App"]

    def fixtures(self):
        """The application pieces that the tables combine."""
        f = {"jar": self.jar("app.jar"), "splash": self.inputs / "splash.png"}
        f["splash"].write_bytes(b"\x89PNG")
        f["no-main"] = write_jar(self.inputs / "no-main.jar", main_class=None)
        f["not-a-zip"] = self.jar("not-a-zip.jar", b"PK\x03\x04 not a ZIP archive")
        f["wrong-main"] = write_jar(self.inputs / "wrong-main.jar", main_class="hello.Other")
        f["lib"] = write_jar(self.inputs / "lib.jar", main_class=None, classes=("tool.Main",))
        f["module-without-main"] = write_module_jar(self.inputs / "nomain.jar", "nomain")
        f["module"] = write_module_jar(self.inputs / "hello-module.jar", "hello", main_class="hello.Main")
        f["swing"] = write_module_jar(self.inputs / "swing.jar", "swing", requires=["java.desktop"],
                                      main_class="hello.Main")
        f["front"] = write_module_jar(self.inputs / "front.jar", "front", requires=["swing"], main_class="hello.Main")
        f["compile-only"] = write_module_jar(self.inputs / "tool.jar", "tool", main_class="hello.Main",
                                             requires=[("java.desktop", jars.REQUIRES_STATIC_PHASE)])
        f["automatic"] = write_jar(self.inputs / "auto-lib-1.2.jar", main_class=None)
        f["tool-module"] = write_module_jar(self.inputs / "tool-module.jar", "tool", classes=("tool.Main",))
        return f

    def refusals(self):
        f = self.fixtures()
        main_jar = ["--jar", f["jar"], "--main-jar", "app.jar"]
        other_machine = 183 if host_elf_machine() != 183 else 62
        base = self.runtime("base")
        no_jli = self.inputs / "no-jli"
        no_jli.mkdir()
        (no_jli / "release").write_text('MODULES="java.base"\n')
        processor = "is for another processor: its bin\\jli.dll is for "
        return [
            ("windows-arm64 image, x64 runtime",
             self.image_args("windows-arm64", *main_jar, "--runtime",
                             self.runtime("x64", "windows-arm64", pe_header(0x8664))),
             processor + "x64 (PE machine 0x8664), and a windows-arm64 launcher loads only ARM64 (PE machine 0xAA64)"),
            ("windows-x64 image, ARM64 runtime",
             self.image_args("windows-x64", *main_jar, "--runtime",
                             self.runtime("arm64", "windows-x64", pe_header(0xAA64))),
             processor + "ARM64 (PE machine 0xAA64), and a windows-x64 launcher loads only x64 (PE machine 0x8664)"),
            ("windows-arm64 image, x86 runtime",
             self.image_args("windows-arm64", *main_jar, "--runtime",
                             self.runtime("x86", "windows-arm64", pe_header(0x14C))),
             processor + "x86 (PE machine 0x014C)"),
            ("jli.dll that is no PE file",
             self.image_args("windows-arm64", *main_jar, "--runtime",
                             self.runtime("not-pe", "windows-arm64", b"MZ but nothing more")),
             "jli.dll is not a Windows (PE) library"),
            ("Windows runtime without jli.dll", self.image_args("windows-arm64", *main_jar, "--runtime", no_jli),
             "is not a Java runtime for windows-arm64: it has no bin\\jli.dll"),
            ("Linux runtime of another machine",
             self.image_args("linux", *main_jar, "--runtime",
                             self.runtime("other", library=elf_header(machine=other_machine))),
             "is for another processor: its lib/libjli.so is for " + ELF_MACHINE_NAMES[other_machine]),
            ("Linux runtime of another word size",
             self.image_args("linux", *main_jar, "--runtime",
                             self.runtime("other-class", library=elf_header(elf_class=3 - HOST_ELF_HEADER[4]))),
             "is for another processor: its lib/libjli.so is for "),
            ("libjli.so that is no ELF file",
             self.image_args("linux", *main_jar, "--runtime", self.runtime("not-elf", library=b"not a library")),
             "libjli.so is not a Linux (ELF) library"),
            ("misspelt main class", self.image_args("linux", "--jar", f["jar"], "--main-class", "hello.Mian"),
             "the main class hello.Mian is not there (looked for hello/Mian.class in: app.jar)"),
            ("main class left off the class path",
             self.image_args("linux", "--jar", f["jar"], "--jar", f["lib"], "--main-class", "tool.Main",
                             "--class-path", "app.jar"),
             "it is in lib.jar, which the class path leaves out"),
            ("main class in a module that no JVM option adds",
             self.image_args("linux", "--jar", f["jar"], "--jar", f["tool-module"], "--main-class", "tool.Main",
                             "--class-path", "app.jar", "--module-path", "tool-module.jar"),
             "it is in tool-module.jar, which the class path leaves out"),
            ("main JAR without Main-Class",
             self.image_args("linux", "--jar", f["no-main"], "--main-jar", "no-main.jar"),
             "has no Main-Class in its manifest (META-INF/MANIFEST.MF)"),
            ("main JAR that is no JAR",
             self.image_args("windows-x64", "--jar", f["not-a-zip"], "--main-jar", "not-a-zip.jar"),
             "is not a JAR file (a ZIP archive)"),
            ("main JAR whose Main-Class is not in it",
             self.image_args("linux", "--jar", f["wrong-main"], "--main-jar", "wrong-main.jar"),
             "names Main-Class hello.Other, which is in neither it nor its Class-Path"),
            ("main module that is nowhere",
             self.image_args("linux", "--jar", f["jar"], "--main-module", "hello", "--runtime", base),
             "the main module hello is not one of your modules, nor one of the runtime " + str(base) + "'s"),
            ("main module without a main class",
             self.image_args("linux", "--jar", f["module-without-main"], "--main-module", "nomain"),
             "the main module nomain (" + str(f["module-without-main"]) + ") names no main class: its "
             "module-info.class has no ModuleMainClass; give --main-module nomain/CLASS"),
            ("automatic main module without Main-Class",
             self.image_args("windows-arm64", "--jar", f["automatic"], "--main-module", "auto.lib"),
             "it is an automatic module and its manifest has no Main-Class"),
            ("module-info.class that is cut short",
             self.image_args("linux", "--jar", write_jar(self.inputs / "cut.jar", main_class=None, entries={
                 "module-info.class": module_info_class("cut", main_class="hello.Main")[:40]}),
                             "--main-module", "cut"),
             "cannot read the module " + str(self.inputs / "cut.jar")),
            ("main class not in the main module",
             self.image_args("linux", "--jar", f["module"], "--main-module", "hello/hello.Other"),
             "the main class hello.Other is not in the main module hello"),
            ("module needing java.desktop, runtime of java.base",
             self.image_args("linux", "--jar", f["swing"], "--main-module", "swing", "--runtime", base),
             "lacks java.desktop (required by swing)"),
            ("module needing java.desktop through another one",
             self.image_args("linux", "--jar", f["swing"], "--jar", f["front"], "--main-module", "front",
                             "--runtime", base),
             "lacks java.desktop (required by swing)"),
            ("splash, Linux runtime of java.base",
             self.image_args("linux", *main_jar, "--splash", f["splash"], "--runtime", base),
             "lacks java.desktop (the splash screen needs it)"),
            ("splash, Windows runtime of java.base",
             self.image_args("windows-arm64", *main_jar, "--splash", f["splash"], "--runtime",
                             self.runtime("windows-base", "windows-arm64")),
             "lacks java.desktop (the splash screen needs it)"),
            ("jlink of an unknown module",
             self.image_args("linux", *main_jar, "--jlink-modules", "java.base,no.such.module"),
             "--jlink-modules names modules that are neither the JDK's"),
            ("jlink of an automatic module",
             self.image_args("linux", *main_jar, "--jar", f["automatic"], "--jlink-modules", "java.base,auto.lib"),
             "jlink links only modules with a module-info.class: auto.lib"),
            # Refused after jlink made the runtime in the image being built.
            ("splash, jlink runtime of java.base",
             self.image_args("linux", *main_jar, "--splash", f["splash"], "--jlink-modules", "java.base"),
             "the runtime that jlink would make from --jlink-modules java.base lacks java.desktop (the splash screen "
             "needs it); add java.desktop to --jlink-modules"),
        ] + (self.library_refusals(f, main_jar) + self.module_refusals(f) + self.class_path_refusals()
                + self.near_miss_refusals(f))

    def library_refusals(self, f, main_jar):
        """Runtimes that lack a library that a start loads, or whose libraries are for another processor."""
        other_machine = 183 if host_elf_machine() != 183 else 62
        return [
            ("Linux runtime without a JVM",
             self.image_args("linux", *main_jar, "--runtime", self.runtime("no-jvm", jvm=False)),
             "has no lib/server/libjvm.so, the JVM, which every start loads"),
            ("Windows runtime without a JVM",
             self.image_args("windows-arm64", *main_jar, "--runtime",
                             self.runtime("no-jvm-arm64", "windows-arm64", jvm=False)),
             "has no bin\\server\\jvm.dll, the JVM, which every start loads"),
            ("Windows runtime whose JVM is for x64",
             self.image_args("windows-arm64", *main_jar, "--runtime",
                             self.runtime("x64-jvm", "windows-arm64", jvm_library=pe_header(0x8664))),
             "its bin\\server\\jvm.dll is for x64 (PE machine 0x8664)"),
            ("Linux runtime whose JVM is for another processor",
             self.image_args("linux", *main_jar, "--runtime",
                             self.runtime("other-jvm", jvm_library=elf_header(machine=other_machine))),
             "its lib/server/libjvm.so is for"),
            ("splash, Linux runtime without the splash screen library",
             self.image_args("linux", *main_jar, "--splash", f["splash"], "--runtime",
                             self.runtime("no-splash", modules=("java.base", "java.desktop"), splash=False)),
             "has no lib/libsplashscreen.so, the splash screen library, which a start with --splash loads"),
            ("splash, Windows runtime without the splash screen library",
             self.image_args("windows-x64", *main_jar, "--splash", f["splash"], "--runtime",
                             self.runtime("no-splash-x64", "windows-x64", modules=("java.base", "java.desktop"),
                                          splash=False)),
             "has no bin\\splashscreen.dll"),
        ]

    def class_path_refusals(self):
        """Class-Path entries in the manifests of copied JARs that a start would not find."""
        def jar_naming(name, class_path):
            return write_jar(self.inputs / name, manifest=f"Manifest-Version: 1.0\r\nMain-Class: hello.Main\r\n"
                                                           f"Class-Path: {class_path}\r\n\r\n")
        absolute = jar_naming("viewer.jar", "/usr/share/java/commons-cli.jar")
        url = jar_naming("url.jar", "file:/opt/lib/x.jar")
        missing = jar_naming("missing.jar", "lib/picocli.jar")
        helper = jar_naming("helper.jar", "../outside.jar")
        return [
            ("absolute Class-Path entry of the main JAR",
             self.image_args("linux", "--jar", absolute, "--main-jar", "viewer.jar"),
             "the JAR viewer.jar names /usr/share/java/commons-cli.jar in its manifest's Class-Path: an absolute "
             "path or URL, which the image does not hold"),
            ("URL in the Class-Path of a class path JAR",
             self.image_args("windows-x64", "--jar", self.jar("app.jar"), "--jar", url, "--main-class",
                             "hello.Main"), "the JAR url.jar names file:/opt/lib/x.jar"),
            ("relative Class-Path entry not in the image",
             self.image_args("linux", "--jar", missing, "--main-jar", "missing.jar"),
             "names lib/picocli.jar in its manifest's Class-Path, which is not in the image (app/lib/picocli.jar); "
             "give it with --jar (a folder lib that holds it)"),
            ("Class-Path entry outside the application directory",
             self.image_args("linux", "--jar", helper, "--main-jar", "helper.jar"),
             "names ../outside.jar in its manifest's Class-Path, which is not in the image"),
        ]

    def near_miss_refusals(self, f):
        """Main classes that differ from the application's in letter case or a letter: "did you mean"."""
        swing = write_jar(self.inputs / "editor.jar", main_class="com.example.editor.Main",
                          classes=("com.example.editor.Main", "com.example.editor.Frame"))
        module = write_module_jar(self.inputs / "greeter.jar", "greeter", classes=("greet.Greeter",))
        return [
            ("main class in another letter case",
             self.image_args("linux", "--jar", swing, "--main-class", "com.example.editor.main"),
             "(did you mean com.example.editor.Main?)"),
            ("main class with a letter missing",
             self.image_args("linux", "--jar", swing, "--main-class", "com.example.edtor.Main"),
             "(did you mean com.example.editor.Main?)"),
            ("Main-Class with a typo",
             self.image_args("linux", "--jar", write_jar(self.inputs / "typo.jar", main_class="hello.Mian"),
                             "--main-jar", "typo.jar"), "(did you mean hello.Main?)"),
            ("main class of a module with a typo",
             self.image_args("linux", "--jar", module, "--main-module", "greeter/greet.greeter"),
             "(did you mean greet.Greeter?)"),
            ("main class that is near nothing",
             self.image_args("linux", "--jar", swing, "--main-class", "org.other.Tool"),
             "the main class org.other.Tool is not there (looked for org/other/Tool.class in: editor.jar)"),
        ]

    def module_refusals(self, f):
        """Main modules and needed modules that are nowhere: the message says whose they are and the fix."""
        greet = write_module_jar(self.inputs / "greet.jar", "com.example.greet", main_class="hello.Main")
        needs_picocli = write_module_jar(self.inputs / "cli.jar", "com.example.cli", requires=["picocli"],
                                         main_class="hello.Main")
        jdk = self.runtime("jdk-like", modules=("java.base", "jdk.jshell"))
        fifo_release = self.runtime("fifo-release", modules=None)
        (fifo_release / "release").unlink()
        os.mkfifo(fifo_release / "release")
        fifo_jar_dir = self.inputs / "exploded"
        (fifo_jar_dir / "hello").mkdir(parents=True)
        (fifo_jar_dir / "hello" / "Main.class").write_bytes(CLASS_BYTES)
        os.mkfifo(fifo_jar_dir / "pipe")
        return [
            # Read, it would block make-image; copied, the runtime's copy would block whoever reads it.
            ("runtime whose release file is a FIFO",
             self.image_args("linux", "--jar", greet, "--main-module", "com.example.greet", "--runtime", fifo_release),
             "the runtime " + str(fifo_release) + " holds release, which is a FIFO (named pipe)"),
            ("class directory that holds a FIFO",
             self.image_args("linux", "--jar", fifo_jar_dir, "--main-class", "hello.Main"),
             "holds pipe, which is a FIFO (named pipe)"),
            ("main module typo without a runtime",
             self.image_args("windows-arm64", "--jar", greet, "--main-module", "com.example.gret"),
             "the main module com.example.gret is not one of your modules, nor one of the JDK's (did you mean "
             "com.example.greet?); your modules are: com.example.greet"),
            ("main module typo with a runtime",
             self.image_args("linux", "--jar", greet, "--main-module", "com.example.gret", "--runtime", jdk),
             "(did you mean com.example.greet?)"),
            ("main module typo with jlink",
             self.image_args("linux", "--jar", greet, "--main-module", "com.example.gret", "--jlink-modules",
                             "java.base"), "is not one of your modules, nor one of the JDK's"),
            ("main module in another letter case",
             self.image_args("linux", "--jar", greet, "--main-module", "com.example.Greet", "--runtime", jdk),
             "(did you mean com.example.greet?)"),
            ("library module missing, with a runtime",
             self.image_args("linux", "--jar", needs_picocli, "--main-module", "com.example.cli", "--runtime", jdk),
             "lacks picocli (required by com.example.cli); picocli is not a module of the JDK but of a library: put "
             "its JAR in with --jar (or on the --module-path)"),
            ("library module missing, before jlink",
             self.image_args("linux", "--jar", needs_picocli, "--main-module", "com.example.cli", "--jlink-modules",
                             "com.example.cli"),
             "the application needs picocli (required by com.example.cli); picocli is not a module of the JDK"),
            ("Windows JDK module missing from a Windows runtime",
             self.image_args("windows-x64", "--jar", write_module_jar(
                 self.inputs / "signer.jar", "signer", requires=["jdk.crypto.mscapi"], main_class="hello.Main"),
                 "--main-module", "signer", "--runtime", self.runtime("win-base", "windows-x64")),
             "lacks jdk.crypto.mscapi (required by signer); give a runtime that holds jdk.crypto.mscapi (jlink "
             "--add-modules jdk.crypto.mscapi)"),
            ("jlink module typo",
             self.image_args("linux", "--jar", greet, "--main-module", "com.example.greet", "--jlink-modules",
                             "java.bse"),
             "neither the JDK's nor the application's: java.bse (did you mean java.base?)"),
        ]

    def test_refusals(self):
        self.assert_each_refused(self.refusals())

    def test_checks_that_need_no_jlink_come_before_it(self):
        # A JDK whose jlink only records that it ran, with the installed JDK's modules.
        real = pathlib.Path(os.path.realpath(shutil.which("jlink"))).parent.parent
        home = self.tmp / "jdk"
        (home / "bin").mkdir(parents=True)
        (home / "jmods").symlink_to(real / "jmods")
        ran = self.tmp / "jlink-ran"
        (home / "bin" / "jlink").write_text(f"#!/bin/sh\ntouch '{ran}'\nexit 1\n")
        (home / "bin" / "jlink").chmod(0o755)
        f = self.fixtures()
        greet = write_module_jar(self.inputs / "greet.jar", "com.example.greet", main_class="hello.Main")
        needs_picocli = write_module_jar(self.inputs / "cli.jar", "com.example.cli", requires=["picocli"],
                                         main_class="hello.Main")
        swing = ["--jar", f["swing"], "--main-module", "swing"]
        for what, args, message in (
                ("splash without java.desktop", ["--jar", f["jar"], "--main-jar", "app.jar", "--splash", f["splash"],
                                                 "--jlink-modules", "java.base"], "lacks java.desktop"),
                ("a module that requires java.desktop", swing + ["--jlink-modules", "java.base"],
                 "lacks java.desktop (required by swing)"),
                ("main module typo", ["--jar", greet, "--main-module", "com.example.gret", "--jlink-modules",
                                      "java.base"], "is not one of your modules"),
                ("a library module missing", ["--jar", needs_picocli, "--main-module", "com.example.cli",
                                              "--jlink-modules", "com.example.cli"],
                 "picocli is not a module of the JDK"),
                ("a module name typo", ["--jar", greet, "--main-module", "com.example.greet", "--jlink-modules",
                                        "java.bse"], "(did you mean java.base?)")):
            with self.subTest(what):
                result = subprocess.run([sys.executable, str(MAKE_IMAGE), *map(str, self.image_args("linux", *args))],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        env=dict(os.environ, JAVA_HOME=str(home)))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(ran.exists(), "jlink ran")
                self.assertEqual(self.leftovers(), [])
        # java.desktop that a linked module brings in counts: here make-image goes on to jlink.
        result = subprocess.run([sys.executable, str(MAKE_IMAGE), *map(str, self.image_args(
            "linux", *swing, "--jlink-modules", "java.se"))], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, env=dict(os.environ, JAVA_HOME=str(home)))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("jlink failed", result.stderr)
        self.assertTrue(ran.exists())

    def accepted(self):
        """(what, arguments, the notes expected as parts of their text)"""
        f = self.fixtures()
        main_jar = ["--jar", f["jar"], "--main-jar", "app.jar"]
        base = self.runtime("base")
        desktop = self.runtime("desktop", modules=("java.base", "java.datatransfer", "java.desktop"))
        classes = self.inputs / "classes"
        (classes / "hello").mkdir(parents=True)
        (classes / "hello" / "Main.class").write_bytes(CLASS_BYTES)
        package_dir = self.inputs / "hello"
        package_dir.mkdir()
        (package_dir / "Main.class").write_bytes(CLASS_BYTES)
        start = write_jar(self.inputs / "start.jar", classes=(),
                          manifest="Manifest-Version: 1.0\nMain-Class: hello.\n Main\nClass-Path: lib/impl.jar\n"
                                   "  lib/extra.jar\n\n")
        lib = self.inputs / "lib"
        lib.mkdir()
        write_jar(lib / "impl.jar", main_class=None)
        write_jar(lib / "extra.jar", main_class=None, classes=("extra.X",))
        versioned = write_jar(self.inputs / "versioned.jar", classes=(),
                              manifest="Manifest-Version: 1.0\r\nMulti-Release: true\r\n\r\n",
                              entries={"META-INF/versions/11/hello/Main.class": CLASS_BYTES})
        mods = self.inputs / "mods"
        mods.mkdir()
        write_module_jar(mods / "hello.jar", "hello", main_class="hello.Main")
        linux_processor = binaries.elf_kind_text(binaries.elf_kind(fake_launcher(self.tmp, "linux")))
        return [
            ("Windows image without a runtime",
             self.image_args("windows-arm64", "--jar", f["jar"], "--main-module", "jdk.jshell", "--splash",
                             f["splash"]),
             ["not checked, as the image gets no runtime: bin\\jli.dll must be for ARM64 (PE machine 0xAA64)",
              "that the runtime holds jdk.jshell (the main module, which is not among the application's modules)",
              "that the runtime holds java.desktop (the splash screen needs it)"]),
            # java.base, which every module requires, is in every runtime: no note for it.
            ("Windows image of a module without a runtime",
             self.image_args("windows-x64", "--jar", f["module"], "--main-module", "hello"),
             ["not checked, as the image gets no runtime: bin\\jli.dll must be for x64 (PE machine 0x8664)"]),
            ("Linux image without a runtime", self.image_args("linux", *main_jar),
             ["not checked, as the image gets no runtime: lib/libjli.so must be for " + linux_processor]),
            ("runtime whose release file lists no modules",
             self.image_args("linux", *main_jar, "--splash", f["splash"], "--runtime",
                             self.runtime("unlisted", modules=None)),
             ["not checked: whether the runtime holds java.desktop (the splash screen needs it); its release file "
              "lists no MODULES"]),
            ("class path entries outside the image",
             self.image_args("linux", "--jar", f["jar"], "--main-class", "tool.Main", "--class-path", "app.jar",
                             "--class-path", "/opt/shared/tool.jar", "--class-path", "later.jar", "--runtime", base),
             ["the entries /opt/shared/tool.jar, later.jar lie outside the image or are not in it yet"]),
            ("main class of the Java runtime",
             self.image_args("linux", "--jar", f["jar"], "--main-class", "jdk.tool.Main", "--runtime", base),
             ["not checked: the main class jdk.tool.Main, not in the application, may be one of the Java runtime's"]),
            ("main class of an application in a runtime namespace",
             self.image_args("linux", "--jar", write_jar(self.inputs / "javax.jar", classes=("javax.app.Main",)),
                             "--main-class", "javax.app.Main", "--runtime", base), []),
            ("x64 runtime for a windows-x64 image",
             self.image_args("windows-x64", *main_jar, "--splash", f["splash"], "--runtime",
                             self.runtime("win64", "windows-x64", modules=("java.base", "java.desktop"))), []),
            ("main class in a class directory",
             self.image_args("windows-x64", "--jar", classes, "--main-class", "hello.Main", "--class-path", "classes",
                             "--runtime", self.runtime("win64-base", "windows-x64")), []),
            ("main class in the application directory itself",
             self.image_args("linux", "--jar", package_dir, "--main-class", "hello/Main", "--class-path", ".",
                             "--runtime", base), []),
            ("main class in a JAR of the main JAR's Class-Path",
             self.image_args("linux", "--jar", start, "--jar", lib, "--main-jar", "start.jar", "--runtime", base), []),
            ("main class in a module that a JVM option adds",
             self.image_args("linux", "--jar", f["jar"], "--jar", f["tool-module"], "--main-class", "tool.Main",
                             "--class-path", "app.jar", "--module-path", "tool-module.jar",
                             "--java-option", "--add-modules=tool", "--runtime", base), []),
            ("main class in a multi-release JAR's versioned entries",
             self.image_args("linux", "--jar", versioned, "--main-class", "hello.Main", "--runtime", base), []),
            ("main module in a directory of modules",
             self.image_args("linux", "--jar", mods, "--main-module", "hello", "--module-path", "mods",
                             "--runtime", base), []),
            ("main module named with its class",
             self.image_args("linux", "--jar", f["module"], "--main-module", "hello/hello.Main",
                             "--runtime", base), []),
            ("automatic main module with Main-Class",
             self.image_args("linux", "--jar", f["jar"], "--main-module", "app", "--runtime", base), []),
            ("module needing java.desktop, runtime that holds it",
             self.image_args("linux", "--jar", f["swing"], "--jar", f["front"], "--main-module", "front",
                             "--runtime", desktop), []),
            ("module needing java.desktop at compile time only",
             self.image_args("linux", "--jar", f["compile-only"], "--main-module", "tool", "--runtime", base), []),
            ("main module of the runtime",
             self.image_args("linux", "--jar", f["jar"], "--main-module", "jdk.jshell", "--runtime",
                             self.runtime("jshell", modules=("java.base", "jdk.jshell"))), []),
            ("splash, runtime with java.desktop",
             self.image_args("linux", *main_jar, "--splash", f["splash"], "--runtime", desktop), []),
        ]

    def test_accepted_requests_and_their_notes(self):
        for what, args, notes in self.accepted():
            with self.subTest(what):
                result = run_make_image(*args, "--replace")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.strip(), str(self.out / "App"))
                given = [line for line in result.stderr.splitlines()
                         if line.startswith("make-image: note: not checked")]
                self.assertEqual(len(given), len(notes), result.stderr)
                for note in notes:
                    self.assertTrue(any(note in line for line in given), f"{note!r} not in:\n{result.stderr}")

    def test_automatic_module_names(self):
        for file_name, manifest, name in (("foo-bar-1.2.3.jar", None, "foo.bar"), ("lib_2x.jar", None, "lib.2x"),
                                          ("a..b-.jar", None, "a.b"), ("x-1.jar", None, "x"),
                                          ("whatever-2.0.jar", "Automatic-Module-Name: com.example.w\n",
                                           "com.example.w")):
            with self.subTest(file_name):
                path = write_jar(self.inputs / file_name, main_class=None,
                                 manifest=None if manifest is None else "Manifest-Version: 1.0\n" + manifest + "\n")
                module = jars.read_module(path)
                self.assertEqual((module.name, module.explicit), (name, False))

    def test_jlink_links_the_applications_own_module(self):
        _, modular = compile_hello(self.tmp)
        # The module-info.class that javac wrote: module hello, requiring java.base, without a main class.
        module = jars.read_module(modular)
        self.assertEqual((module.name, module.explicit, module.main_class), ("hello", True, None))
        self.assertEqual([name for name, _ in module.requires], ["java.base"])
        root = self.out / "App"
        result = run_make_image(*self.image_args("linux", "--jar", modular, "--main-module", "hello/hello.Main",
                                                 "--jlink-modules", "hello"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(java_runtime.runtime_modules(root / "runtime"), {"java.base", "hello"})
        self.assertNotIn("note: not checked", result.stderr)
        refused = run_make_image(*self.image_args("linux", "--jar", modular, "--main-module", "hello",
                                                  "--jlink-modules", "hello"), "--replace")
        self.assertEqual(refused.returncode, 1)
        self.assertIn("its module-info.class has no ModuleMainClass", refused.stderr)
