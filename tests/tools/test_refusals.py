"""Requests that make-image refuses, and what it leaves on disk."""


from imagetest import TempDirTest, fake_launcher, run_make_image, tree_snapshot, write_module_jar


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
        ] + [
            (f"windows device name {name!r}", self.replaced(self.base_args("windows-arm64"), "--name", name),
             f"the application name {name!r} is a Windows device name ({device})")
            for name, device in (("CON .x", "CON"), ("nul .txt", "nul"), ("CONIN$", "CONIN$"),
                                 ("conout$.log", "conout$"), ("COM0", "COM0"), ("lpt9.x.y", "lpt9"),
                                 ("COM\u00b9", "COM\u00b9"), ("Lpt\u00b3 .a", "Lpt\u00b3"), ("AUX", "AUX"),
                                 ("prn", "prn"))
        ] + [
            ("JAR with a device name for windows", self.base_args("windows-x64") + ["--jar", self.jar("aux.jar")],
             "the file name 'aux.jar' is a Windows device name (aux)"),
            ("JAR with a colon for windows", self.base_args("windows-x64") + ["--jar", self.jar("a:b.jar")],
             "the file name 'a:b.jar' holds characters that Windows file names cannot hold"),
            ("package with a device name for windows", self.base_args("windows-x64") + ["--package", "CON"],
             "the package name 'CON' is a Windows device name"),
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
             "--jlink-modules for a Windows image needs the modules of a Windows JDK: give --jmods"),
            ("jlink option without jlink", base + ["--jlink-option", "--compress=2"],
             "--jlink-option tells jlink how to make the runtime; give --jlink-modules too"),
            ("jmods without jlink", base + ["--jmods", self.inputs], "--jmods tells jlink how to make the runtime"),
            ("jlink option that make-image gives", base + ["--jlink-modules", "java.base", "--jlink-option",
                                                          "--output=/tmp/x"],
             "--jlink-option --output=/tmp/x: make-image gives jlink --output itself"),
            ("jlink option naming the modules", base + ["--jlink-modules", "java.base", "--jlink-option",
                                                       "--add-modules"], "make-image gives jlink --add-modules itself"),
            ("jmods folder without java.base", base + ["--jlink-modules", "java.base", "--jmods", self.inputs],
             "holds no java.base.jmod; give the jmods folder of a JDK"),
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
        self.assert_each_refused(self.refusals())

    def test_existing_non_empty_output_is_kept_without_replace(self):
        root = self.out / "App"
        root.mkdir()
        (root / "mine.txt").write_text("keep me")
        result = run_make_image(*self.base_args())
        self.assertEqual(result.returncode, 1)
        self.assertIn("is not an image that make-image made", result.stderr)
        self.assertEqual(sorted(p.name for p in root.iterdir()), ["mine.txt"])
        self.assertEqual(self.leftovers(), ["App"])

    def test_output_that_is_a_file_is_refused(self):
        (self.out / "App").write_text("a file")
        result = run_make_image(*self.base_args(), "--replace")
        self.assertEqual(result.returncode, 1)
        self.assertIn("exists and is not a directory", result.stderr)
        self.assertEqual((self.out / "App").read_text(), "a file")

    def unlinkable_module_args(self):
        """An application module that jlink accepts by name but cannot link: it needs a module that no one has."""
        broken = write_module_jar(self.inputs / "broken.jar", "broken", requires=["no.such.module"])
        return ["--jar", broken, "--jlink-modules", "broken"]

    def test_failure_while_building_leaves_no_half_written_image(self):
        # jlink fails after the launcher, the JAR and the configuration are already in the staging directory.
        result = run_make_image(*self.base_args(), *self.unlinkable_module_args())
        self.assertEqual(result.returncode, 1)
        self.assertIn("jlink failed", result.stderr)
        self.assertIn("Module no.such.module not found, required by broken", result.stderr)
        self.assertNotIn("\tat ", result.stderr)
        self.assertEqual(self.leftovers(), [])

    def test_failure_while_replacing_keeps_the_old_image(self):
        root = self.out / "App"
        self.assertEqual(run_make_image(*self.base_args()).returncode, 0)
        before = tree_snapshot(root)
        result = run_make_image(*self.base_args(), *self.unlinkable_module_args(), "--replace")
        self.assertEqual(result.returncode, 1)
        self.assertIn("jlink failed", result.stderr)
        self.assertEqual(tree_snapshot(root), before)
        self.assertEqual(self.leftovers(), ["App"])
