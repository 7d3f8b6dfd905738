"""The Java runtime of the image: a given runtime's checks, and the one that jlink makes."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from .common import ImageError, PE_MACHINES
from .binaries import elf_kind, elf_kind_text, pe_machine, pe_machine_text, read_head
from .application import copied_modules, runtime_needs


def check_runtime(target, path):
    if not path.is_dir():
        raise ImageError(f"runtime directory not found: {path}")
    if target == "linux":
        candidates = [path / "lib" / "libjli.so", path / "lib" / "jli" / "libjli.so"]
    else:
        candidates = [path / "bin" / "jli.dll"]
    if not any(c.is_file() for c in candidates):
        shown = " or ".join(str(c.relative_to(path)) for c in candidates)
        if target != "linux":
            shown = shown.replace("/", "\\")
        raise ImageError(f"{path} is not a Java runtime for {target}: it has no {shown}")


def linux_launcher_libraries(runtime):
    return [c for c in (runtime / "lib" / "libjli.so", runtime / "lib" / "jli" / "libjli.so") if c.is_file()]


def check_runtime_processor(target, launcher, runtime):
    """Refuses a runtime whose Java launcher library the launcher cannot load: one of another processor."""
    if target != "linux":
        library = runtime / "bin" / "jli.dll"
        machine = pe_machine(read_head(library))
        if machine is None:
            raise ImageError(f"the runtime's {library} is not a Windows (PE) library")
        if machine != PE_MACHINES[target]:
            raise ImageError(f"the runtime {runtime} is for another processor: its bin\\jli.dll is for "
                             f"{pe_machine_text(machine)}, and a {target} launcher loads only "
                             f"{pe_machine_text(PE_MACHINES[target])}; give a Java runtime for {target} "
                             "(see docs/packaging.md)")
        return
    wanted = elf_kind(launcher)
    if wanted is None:
        raise ImageError(f"the launcher {launcher} has no complete ELF header to compare the runtime with")
    for library in linux_launcher_libraries(runtime):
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


def runtime_modules(runtime):
    """The modules that the runtime's release file lists, or None when it lists none."""
    try:
        text = (runtime / "release").read_text(encoding="utf-8", errors="replace")
    except OSError:
        return None
    for line in text.splitlines():
        key, separator, value = line.partition("=")
        if separator and key.strip() == "MODULES":
            return set(value.strip().strip('"').split())
    return None


def check_runtime_holds(runtime, needs, linked_from=None):
    """Refuses a runtime that lacks a module of NEEDS ((module, why) pairs); notes when it cannot tell.
    LINKED_FROM: the --jlink-modules that the runtime was made from."""
    if not needs:
        return []
    modules = runtime_modules(runtime)
    if modules is None:
        return [f"not checked: whether the runtime holds {module} ({why}); its release file lists no MODULES"
                for module, why in needs]
    missing = [(module, why) for module, why in needs if module not in modules]
    if missing:
        names = ",".join(m for m, _ in missing)
        them = "it" if len(missing) == 1 else "them"
        if linked_from is None:
            runtime_text = f"the runtime {runtime}"
            remedy = f"give a runtime that holds {them} (jlink --add-modules {names})"
        else:
            runtime_text = f"the runtime that jlink made from --jlink-modules {linked_from}"
            remedy = f"add {them} to --jlink-modules"
        raise ImageError(f"{runtime_text} lacks " + "; ".join(f"{m} ({why})" for m, why in missing) + f"; {remedy}")
    return []


def check_jlink_modules(args, inputs):
    """Refuses --jlink-modules that jlink could not link: modules neither of the JDK nor of the application."""
    names = [m.strip() for m in args.jlink_modules.split(",") if m.strip()]
    application = copied_modules(args, inputs)
    automatic = [n for n in names if n in application and not application[n].explicit]
    if automatic:
        raise ImageError("jlink links only modules with a module-info.class: "
                         + ", ".join(f"{n} ({application[n].path})" for n in automatic) + " is an automatic module")
    jmods = pathlib.Path(os.path.realpath(find_jlink())).parent.parent / "jmods"
    if not jmods.is_dir():
        return  # a JDK without jmods: jlink itself tells what it cannot find
    jdk = {p.name[:-5] for p in jmods.glob("*.jmod")}
    unknown = [n for n in names if n not in jdk and n not in application and n != "ALL-MODULE-PATH"]
    if unknown:
        raise ImageError("--jlink-modules names modules that are neither the JDK's (" + str(jmods) + ") nor the "
                         "application's: " + ", ".join(unknown))


def check_runnable(args, launcher, inputs):
    """Refuses an image that could not start; returns the notes on what cannot be checked yet."""
    needs, notes = runtime_needs(args, inputs)
    if args.runtime is not None:
        check_runtime_processor(args.target, launcher, pathlib.Path(args.runtime))
        notes += check_runtime_holds(pathlib.Path(args.runtime), needs)
    elif args.jlink_modules is not None:
        check_jlink_modules(args, inputs)
    else:
        notes.append("not checked, as the image gets no runtime: " + runtime_processor_text(args.target, launcher))
        notes += [f"not checked, as the image gets no runtime: that the runtime holds {m} ({why})"
                  for m, why in needs]
    return notes


def link_runtime(args, launcher, inputs, runtime):
    """Makes the runtime with jlink from the JDK's and the application's modules, then checks it as a given
    runtime is checked."""
    application = [m.path for m in copied_modules(args, inputs).values() if m.explicit]
    run_jlink(args.jlink_modules, runtime, application)
    check_runtime_processor(args.target, launcher, runtime)
    for note in check_runtime_holds(runtime, runtime_needs(args, inputs)[0], args.jlink_modules):
        print(f"make-image: note: {note}", file=sys.stderr)


def find_jlink():
    java_home = os.environ.get("JAVA_HOME")
    if java_home and (pathlib.Path(java_home) / "bin" / "jlink").is_file():
        return str(pathlib.Path(java_home) / "bin" / "jlink")
    found = shutil.which("jlink")
    if not found:
        raise ImageError("jlink not found: install a JDK (Debian: openjdk-17-jdk-headless) or set JAVA_HOME")
    return found


def run_jlink(modules, output, module_path=()):
    command = [find_jlink(), "--add-modules", ",".join(m.strip() for m in modules.split(",") if m.strip()),
               "--output", str(output), "--strip-debug", "--no-header-files", "--no-man-pages"]
    if module_path:
        # The JDK's own modules stay found: jlink adds them when the module path lacks java.base.
        command += ["--module-path", os.pathsep.join(str(p) for p in module_path)]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise ImageError(f"jlink failed (exit code {result.returncode}): {jlink_error_text(result.stdout)}")


def jlink_error_text(output):
    """jlink's message without the stack trace that it prints after it."""
    lines = [line for line in output.strip().splitlines()
             if not line.startswith("\tat ") and not re.match(r"([\w$]+\.)+[\w$]*(Exception|Error)(: |$)", line)]
    return "\n".join(lines) or output.strip()
