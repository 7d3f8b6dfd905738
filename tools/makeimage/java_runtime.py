"""The Java runtime of the image: a given runtime's checks, and the one that jlink makes."""

import functools
import os
import pathlib
import re
import shutil
import subprocess
import sys
import zipfile

from .common import ImageError, PE_MACHINES, check_copyable, did_you_mean
from .binaries import elf_kind, elf_kind_text, pe_machine, pe_machine_text, read_head
from .application import copied_modules, runtime_needs
from .jars import MAX_ENTRY_SIZE, parse_module_info


# The files of a runtime that a start needs, by target: the Java launcher library, which the launcher
# loads; the JVM, which the launcher library loads; the splash screen library, for an image with a splash.
RUNTIME_LIBRARIES = {
    "linux": {"launcher": ["lib/libjli.so", "lib/jli/libjli.so"], "jvm": ["lib/server/libjvm.so"],
              "splash": ["lib/libsplashscreen.so"]},
    "windows": {"launcher": ["bin/jli.dll"], "jvm": ["bin/server/jvm.dll"], "splash": ["bin/splashscreen.dll"]},
}
LIBRARY_ROLES = {"launcher": "the Java launcher library, which the launcher loads",
                 "jvm": "the JVM, which every start loads",
                 "splash": "the splash screen library, which a start with --splash loads"}
# More than any release file holds; a bigger one is not read.
MAX_RELEASE_SIZE = 1024 * 1024


def platform_of(target):
    return "linux" if target == "linux" else "windows"


def shown_path(target, relative):
    return relative if target == "linux" else relative.replace("/", "\\")


def runtime_libraries(target, runtime, splash):
    """The libraries of RUNTIME that a start needs, as (role, path) pairs; refuses a runtime that lacks one."""
    found = []
    for role in ("launcher", "jvm") + (("splash",) if splash else ()):
        candidates = RUNTIME_LIBRARIES[platform_of(target)][role]
        present = [runtime / c for c in candidates if (runtime / c).is_file()]
        if not present:
            shown = " or ".join(shown_path(target, c) for c in candidates)
            if role == "launcher":
                raise ImageError(f"{runtime} is not a Java runtime for {target}: it has no {shown}")
            fix = ("give a runtime that has it: a full JDK's or one that jlink made" if role == "jvm" else
                   "give a runtime made with java.desktop (jlink --add-modules java.desktop,...), or leave --splash "
                   "out")
            raise ImageError(f"the runtime {runtime} has no {shown}, {LIBRARY_ROLES[role]}, so the image could not "
                             f"start; {fix}")
        found += [(role, path) for path in present]
    return found


def check_runtime(target, path, splash=False):
    if not path.is_dir():
        raise ImageError(f"runtime directory not found: {path}")
    check_copyable("the runtime", path)
    runtime_libraries(target, path, splash)


def check_runtime_processor(target, launcher, runtime, splash=False):
    """Refuses a runtime whose libraries the launcher cannot load: ones of another processor."""
    libraries = runtime_libraries(target, runtime, splash)
    if target != "linux":
        for _, library in libraries:
            machine = pe_machine(read_head(library))
            relative = shown_path(target, str(library.relative_to(runtime)))
            if machine is None:
                raise ImageError(f"the runtime's {library} is not a Windows (PE) library")
            if machine != PE_MACHINES[target]:
                raise ImageError(f"the runtime {runtime} is for another processor: its {relative} is for "
                                 f"{pe_machine_text(machine)}, and a {target} launcher loads only "
                                 f"{pe_machine_text(PE_MACHINES[target])}; give a Java runtime for {target} "
                                 "(see docs/packaging.md)")
        return
    wanted = elf_kind(launcher)
    if wanted is None:
        raise ImageError(f"the launcher {launcher} has no complete ELF header to compare the runtime with")
    for _, library in libraries:
        found = elf_kind(library)
        if found is None:
            raise ImageError(f"the runtime's {library} is not a Linux (ELF) library")
        if found != wanted:
            raise ImageError(f"the runtime {runtime} is for another processor: its {library.relative_to(runtime)} "
                             f"is for {elf_kind_text(found)}, the launcher {launcher} for {elf_kind_text(wanted)}")


def runtime_processor_text(target, launcher):
    if target != "linux":
        return f"bin\\jli.dll must be for {pe_machine_text(PE_MACHINES[target])}"
    kind = elf_kind(launcher)
    return "lib/libjli.so must be for " + (elf_kind_text(kind) if kind else "the launcher's processor")


def release_facts(home):
    """The KEY="value" lines of the release file of a runtime or JDK, or {} when it has none. Only a regular
    file is read: a FIFO in its place would block."""
    path = home / "release"
    try:
        if not path.is_file() or path.stat().st_size > MAX_RELEASE_SIZE:
            return {}
        text = path.read_bytes().decode("utf-8", errors="replace")
    except OSError:
        return {}
    facts = {}
    for line in text.splitlines():
        key, separator, value = line.partition("=")
        if separator:
            facts[key.strip()] = value.strip().strip('"')
    return facts


def runtime_modules(runtime):
    """The modules that the runtime's release file lists, or None when it lists none."""
    modules = release_facts(runtime).get("MODULES")
    return None if modules is None else set(modules.split())


def feature_version(home):
    """The feature version (17) of the runtime or JDK HOME, from its release file, or None."""
    version = release_facts(home).get("JAVA_VERSION", "")
    numbers = re.match(r"(\d+)(?:\.(\d+))?", version)
    if numbers is None:
        return None
    first = int(numbers.group(1))
    return int(numbers.group(2) or 0) if first == 1 else first


def jdk_home():
    """The JDK whose jlink make-image runs, or None when there is none."""
    try:
        return pathlib.Path(os.path.realpath(find_jlink())).parent.parent
    except ImageError:
        return None


def jmods_folder(args):
    """The folder of the .jmod files that jlink links from: --jmods, else the installed JDK's, or None."""
    if getattr(args, "jmods", None):
        return pathlib.Path(args.jmods)
    home = jdk_home()
    return home / "jmods" if home is not None and (home / "jmods").is_dir() else None


@functools.lru_cache(maxsize=None)
def jmod_requires(path):
    """The modules that the module of the .jmod file PATH requires, or None when it cannot be read. A .jmod
    file is a ZIP archive behind a short header; its module-info.class lies in classes/."""
    try:
        with zipfile.ZipFile(path) as archive:
            with archive.open("classes/module-info.class") as stream:
                data = stream.read(MAX_ENTRY_SIZE + 1)
        return [name for name, _ in parse_module_info(data)[2]]
    except (zipfile.BadZipFile, KeyError, OSError, ValueError, IndexError, EOFError):
        return None


def linked_modules(args, inputs, names):
    """The modules that jlink links for --jlink-modules NAMES: those and all that they require, through the
    JDK's modules and the application's; None when a JDK module cannot be read."""
    folder = jmods_folder(args)
    application = copied_modules(args, inputs)
    linked, pending = set(), list(names)
    while pending:
        name = pending.pop()
        if name in linked:
            continue
        linked.add(name)
        if name in application:
            pending += [r for r, _ in application[name].requires]
        elif folder is not None and (folder / f"{name}.jmod").is_file():
            requires = jmod_requires(folder / f"{name}.jmod")
            if requires is None:
                return None
            pending += requires
        else:
            return None
    return linked


# JDK modules that only the Windows JDK has, known for a Windows image even when the installed JDK is Linux's.
WINDOWS_ONLY_JDK_MODULES = {"jdk.crypto.mscapi"}


def jdk_modules(args):
    """The names of the modules that a runtime for the image can be made of: the --jmods folder's, else the
    installed JDK's (with the Windows JDK's own for a Windows image); None when there is no JDK to ask."""
    if getattr(args, "jmods", None):
        return {p.name[:-5] for p in pathlib.Path(args.jmods).glob("*.jmod")}
    home = jdk_home()
    if home is None:
        return None
    names = {p.name[:-5] for p in (home / "jmods").glob("*.jmod")} if (home / "jmods").is_dir() else \
        runtime_modules(home)
    if names is not None and args.target != "linux":
        names |= WINDOWS_ONLY_JDK_MODULES
    return names


def check_runtime_holds(args, inputs, runtime, needs, linked_from=None):
    """Refuses a runtime that lacks a module of NEEDS ((module, why) pairs); notes when it cannot tell.
    LINKED_FROM: the --jlink-modules that the runtime was made from."""
    if not needs:
        return []
    modules = runtime_modules(runtime)
    if modules is None:
        return [f"not checked: whether the runtime holds {module} ({why}); its release file lists no MODULES"
                for module, why in needs]
    missing = [(module, why) for module, why in needs if module not in modules]
    if not missing:
        return []
    runtime_text = (f"the runtime {runtime}" if linked_from is None else
                    f"the runtime that jlink made from --jlink-modules {linked_from}")
    raise ImageError(f"{runtime_text} lacks " + "; ".join(f"{m} ({why})" for m, why in missing) + "; "
                     + module_remedy(args, inputs, [m for m, _ in missing], linked_from is not None))


def module_remedy(args, inputs, missing, linked):
    """What to do about modules that the runtime lacks: link the JDK's, bring the application's own."""
    known = jdk_modules(args)
    jdk = [m for m in missing if known is None or m in known]
    own = [m for m in missing if m not in jdk]
    remedies = []
    if jdk:
        names = ",".join(jdk)
        remedies.append(f"add {names} to --jlink-modules" if linked else
                        f"give a runtime that holds {names} (jlink --add-modules {names}), or make one with "
                        f"--jlink-modules")
    if own:
        remedies.append(", ".join(own) + (" is" if len(own) == 1 else " are") + " not a module of the JDK but of "
                        "a library: put its JAR in with --jar (or on the --module-path)"
                        + "".join(did_you_mean(m, copied_modules(args, inputs)) for m in own))
    return "; ".join(remedies)


def check_main_module_known(args, inputs, runtime=None):
    """Refuses a main module that is none of the application's modules and none that the runtime can hold."""
    if args.main_module is None:
        return []
    name = args.main_module.partition("/")[0]
    application = copied_modules(args, inputs)
    if name in application:
        return []
    given = runtime_modules(runtime) if runtime is not None else None
    known = given if given is not None else jdk_modules(args)
    if known is None:
        return [f"not checked: whether the main module {name}, which is not among the application's modules, "
                "is one of the JDK's"]
    if name in known:
        return []
    where = f"the runtime {runtime}'s" if given is not None else "the JDK's"
    raise ImageError(f"the main module {name} is not one of your modules, nor one of {where}"
                     + did_you_mean(name, list(application) + sorted(known))
                     + (f"; your modules are: {', '.join(sorted(application))}" if application else
                        "; the image's JARs give no module")
                     + "; give --main-module with one of them, or put the module's JAR in with --jar")


def check_jlink_modules(args, inputs, needs):
    """Refuses --jlink-modules that jlink could not link: modules neither of the JDK nor of the application,
    automatic modules, and needed modules that are none of the JDK's, whose JARs the image lacks."""
    names = [m.strip() for m in args.jlink_modules.split(",") if m.strip()]
    application = copied_modules(args, inputs)
    automatic = [n for n in names if n in application and not application[n].explicit]
    if automatic:
        raise ImageError("jlink links only modules with a module-info.class: "
                         + ", ".join(f"{n} ({application[n].path})" for n in automatic) + " is an automatic module; "
                         "leave it out of --jlink-modules (it stays on the module path in app/)")
    jdk = jdk_modules(args)
    if jdk is None:
        return  # jlink itself tells what it cannot find
    unknown = [n for n in names if n not in jdk and n not in application and n != "ALL-MODULE-PATH"]
    if unknown:
        raise ImageError("--jlink-modules names modules that are neither the JDK's nor the application's: "
                         + ", ".join(f"{n}{did_you_mean(n, list(jdk) + list(application))}" for n in unknown)
                         + "; an application module comes in with its JAR (--jar)")
    foreign = [m for m, _ in needs if m not in jdk and m not in application]
    if foreign:
        raise ImageError("the application needs " + "; ".join(f"{m} ({why})" for m, why in needs if m in foreign)
                         + "; " + module_remedy(args, inputs, foreign, True))
    linked = linked_modules(args, inputs, names)
    missing = [(m, why) for m, why in needs if linked is not None and m not in linked]
    if missing:
        raise ImageError(f"the runtime that jlink would make from --jlink-modules {args.jlink_modules} lacks "
                         + "; ".join(f"{m} ({why})" for m, why in missing) + "; "
                         + module_remedy(args, inputs, [m for m, _ in missing], True))


def check_runnable(args, launcher, inputs):
    """Refuses an image that could not start; returns the notes on what cannot be checked yet. Everything
    that needs no jlink is checked before jlink runs."""
    runtime = pathlib.Path(args.runtime) if args.runtime is not None else None
    if runtime is not None:
        args.java_feature = feature_version(runtime)
    elif args.jlink_modules is not None:
        args.java_feature = feature_version(pathlib.Path(args.jmods).parent) if args.jmods else \
            feature_version(jdk_home()) if jdk_home() else None
    notes = check_main_module_known(args, inputs, runtime)
    needs, more = runtime_needs(args, inputs)
    notes += more
    if runtime is not None:
        check_runtime_processor(args.target, launcher, runtime, args.splash is not None)
        notes += check_runtime_holds(args, inputs, runtime, needs)
    elif args.jlink_modules is not None:
        check_jlink_modules(args, inputs, needs)
    else:
        notes.append("not checked, as the image gets no runtime: " + runtime_processor_text(args.target, launcher))
        notes += [f"not checked, as the image gets no runtime: that the runtime holds {m} ({why})"
                  for m, why in needs]
    return notes


def link_runtime(args, launcher, inputs, runtime):
    """Makes the runtime with jlink from the JDK's and the application's modules, then checks it as a given
    runtime is checked."""
    application = [m.path for m in copied_modules(args, inputs).values() if m.explicit]
    run_jlink(args, runtime, application)
    for note in check_runtime_holds(args, inputs, runtime, runtime_needs(args, inputs)[0], args.jlink_modules):
        print(f"make-image: note: {note}", file=sys.stderr)
    check_runtime_processor(args.target, launcher, runtime, args.splash is not None)


def find_jlink():
    java_home = os.environ.get("JAVA_HOME")
    if java_home and (pathlib.Path(java_home) / "bin" / "jlink").is_file():
        return str(pathlib.Path(java_home) / "bin" / "jlink")
    found = shutil.which("jlink")
    if not found:
        raise ImageError("jlink not found: install a JDK (Debian: openjdk-17-jdk-headless) or set JAVA_HOME")
    return found


# The jlink options that make-image gives itself, which --jlink-option may not repeat.
OWN_JLINK_OPTIONS = ("--add-modules", "--output", "--module-path", "-p")
DEFAULT_JLINK_OPTIONS = ["--strip-debug", "--no-header-files", "--no-man-pages"]


def run_jlink(args, output, module_path=()):
    modules = ",".join(m.strip() for m in args.jlink_modules.split(",") if m.strip())
    command = [find_jlink(), "--add-modules", modules, "--output", str(output)]
    command += args.jlink_option or DEFAULT_JLINK_OPTIONS
    path = ([args.jmods] if args.jmods else []) + [str(p) for p in module_path]
    if path:
        # Without --jmods, the JDK's own modules stay found: jlink adds them when the module path lacks java.base.
        command += ["--module-path", os.pathsep.join(path)]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise ImageError(f"jlink failed (exit code {result.returncode}): {jlink_error_text(result.stdout)}")


def jlink_error_text(output):
    """jlink's message without the stack trace that it prints after it."""
    lines = [line for line in output.strip().splitlines()
             if not line.startswith("\tat ") and not re.match(r"([\w$]+\.)+[\w$]*(Exception|Error)(: |$)", line)]
    return "\n".join(lines) or output.strip()
