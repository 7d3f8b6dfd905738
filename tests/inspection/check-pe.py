#!/usr/bin/env python3
"""Checks a Windows executable as llvm-readobj sees it, for the builds whose programs cannot
run on the build machine (and, the same way, for those that can).

Each requested check prints one line, "ok" or "FAILED" with what was found and what was
expected; the exit code is 1 when any check failed. The checks:

  machine    IMAGE_FILE_MACHINE_<--machine>
  subsystem  Windows GUI (--subsystem gui) or console (--subsystem console)
  exports    exactly the --exports names, at ordinals 1, 2, ... in the given order
  manifest   an RT_MANIFEST resource that requests asInvoker, declares per-monitor DPI
             awareness and long-path awareness, depends on version 6 of the common controls and
             lists Windows Vista, 7, 8, 8.1 and 10/11 as supported; with --active-code-page
             also the process code page it sets ("none": no such setting)
  icon       an RT_GROUP_ICON resource whose images are all present as RT_ICON resources
  version    an RT_VERSION resource naming the product tarvik-launcher, with --version as
             its file and product version when that is given
  imports    every imported DLL (normal and delay-loaded) is a Windows system DLL
  debug      no debug sections (.debug_*) and no COFF symbol table in the file
  twin       the same resources, byte for byte, as the file --same-resources-as names

--expect-failures turns this into the checks' own test: it succeeds only when exactly the
named checks fail on the file and all others pass.
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# The checks' shared part lives in tests/support.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../support"))
from inspection_checks import CheckFailed, parse_with_shared_arguments, run_checks  # noqa: E402

SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dwmapi.dll",
    "gdi32.dll", "kernel32.dll", "kernelbase.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll",
    "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "secur32.dll", "shcore.dll", "shell32.dll",
    "shlwapi.dll", "ucrtbase.dll", "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll",
    "winmm.dll", "ws2_32.dll",
}
SYSTEM_DLL_PREFIXES = ("api-ms-win-", "ext-ms-win-")

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PRODUCT_NAME = "tarvik-launcher"

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
WINDOWS_SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WINDOWS_SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
WINDOWS_SETTINGS_2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


class PeFile:
    """What llvm-readobj prints about a PE file: headers, imports, exports and resources."""

    def __init__(self, text):
        self.machine = self._header_value(text, "Machine")
        self.symbol_count = int(self._header_value(text, "SymbolCount").replace("nothing", "0"))
        self.sections = re.findall(r"^\s*Name: (\S+)", self._section_part(text), re.MULTILINE)
        self.subsystem = self._header_value(text, "Subsystem")
        self.imports = []
        self.exports = []
        self.resources = {}  # (type id, name id) -> data bytes
        for kind, lines in self._top_level_blocks(text):
            if kind in ("Import", "DelayImport"):
                self.imports += [v for k, v in self._fields(lines) if k == "Name"]
            elif kind == "Export":
                fields = dict(self._fields(lines))
                self.exports.append((int(fields.get("Ordinal", "0")), fields.get("Name", "")))
            elif kind == "Resources":
                self._read_resources(lines)

    @staticmethod
    def _section_part(text):
        match = re.search(r"^Sections \[$(.*?)^\]$", text, re.MULTILINE | re.DOTALL)
        return match.group(1) if match else ""

    @staticmethod
    def _header_value(text, name):
        match = re.search(r"^\s*%s: (\S+)" % name, text, re.MULTILINE)
        return match.group(1) if match else "nothing"

    @staticmethod
    def _top_level_blocks(text):
        kind, lines = None, []
        for line in text.splitlines():
            opening = re.match(r"^(\w+) [\[{]$", line)
            if kind is None and opening:
                kind, lines = opening.group(1), []
            elif kind is not None and line in ("}", "]"):
                yield kind, lines
                kind = None
            elif kind is not None:
                lines.append(line)

    @staticmethod
    def _fields(lines):
        for line in lines:
            match = re.match(r"^  (\w+): ?(.*)$", line)
            if match:
                yield match.group(1), match.group(2)

    def _read_resources(self, lines):
        type_id = name_id = None
        data = None
        for line in lines:
            stripped = line.strip()
            type_match = re.match(r"^Type: (.*) \[$", stripped)
            name_match = re.match(r"^Name: (.*) \[$", stripped)
            if type_match:
                type_id = self._resource_id(type_match.group(1))
            elif name_match:
                name_id = self._resource_id(name_match.group(1))
            elif stripped == "Data (":
                data = bytearray()
            elif data is not None and stripped == ")":
                self.resources[(type_id, name_id)] = bytes(data)
                data = None
            elif data is not None:
                hex_part = stripped.split(":", 1)[1].split("|", 1)[0]
                data += bytes.fromhex("".join(hex_part.split()))

    @staticmethod
    def _resource_id(text):
        """The number of "NAME (ID n)" or "(ID n)", else the name itself."""
        match = re.search(r"\(ID (\d+)\)$", text)
        return int(match.group(1)) if match else text

    def resources_of_type(self, type_id):
        return {name: data for (kind, name), data in self.resources.items() if kind == type_id}


def check_machine(pe, args):
    expected = "IMAGE_FILE_MACHINE_" + args.machine
    if pe.machine != expected:
        raise CheckFailed(f"the file is built for {pe.machine}, expected {expected}")
    return pe.machine


def check_subsystem(pe, args):
    expected = {"gui": "IMAGE_SUBSYSTEM_WINDOWS_GUI",
                "console": "IMAGE_SUBSYSTEM_WINDOWS_CUI"}[args.subsystem]
    if pe.subsystem != expected:
        raise CheckFailed(f"the subsystem is {pe.subsystem}, expected {expected}")
    return pe.subsystem


def describe_exports(exports):
    return ", ".join(f"{name} at ordinal {ordinal}" for ordinal, name in exports) or "none"


def check_exports(pe, args):
    expected = list(enumerate(args.exports, start=1))
    if sorted(pe.exports) != expected:
        raise CheckFailed(f"the exports are {describe_exports(sorted(pe.exports))}; "
                          f"expected exactly {describe_exports(expected)}")
    return describe_exports(expected)


def single_resource(pe, type_id, what):
    found = pe.resources_of_type(type_id)
    if not found:
        raise CheckFailed(f"there is no {what} resource")
    if len(found) > 1:
        raise CheckFailed(f"there are {len(found)} {what} resources, expected one")
    return next(iter(found.values()))


def check_manifest(pe, args):
    data = single_resource(pe, RT_MANIFEST, "RT_MANIFEST")
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        raise CheckFailed(f"the RT_MANIFEST resource is not well-formed XML ({error})")
    problems = []
    if root.tag != f"{{{ASM_V1}}}assembly":
        problems.append(f"the root element is {root.tag}, expected an asm.v1 assembly")

    def expect(path, attribute, wanted, what):
        element = root.find(path)
        value = None if element is None else (
            element.get(attribute) if attribute else (element.text or "").strip())
        if value != wanted:
            problems.append(f"{what} is {value!r}, expected {wanted!r}")

    security = f"{{{ASM_V3}}}trustInfo/{{{ASM_V3}}}security/{{{ASM_V3}}}requestedPrivileges"
    expect(f"{security}/{{{ASM_V3}}}requestedExecutionLevel", "level", "asInvoker",
           "the execution level")
    settings = f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings"
    expect(f"{settings}/{{{WINDOWS_SETTINGS_2005}}}dpiAware", None, "true/pm", "dpiAware")
    expect(f"{settings}/{{{WINDOWS_SETTINGS_2016}}}dpiAwareness", None,
           "PerMonitorV2, PerMonitor, system", "dpiAwareness")
    expect(f"{settings}/{{{WINDOWS_SETTINGS_2016}}}longPathAware", None, "true", "longPathAware")
    if args.active_code_page is not None:
        code_pages = [(element.text or "").strip() for element in root.iterfind(
            f"{settings}/{{{WINDOWS_SETTINGS_2019}}}activeCodePage")]
        wanted = [] if args.active_code_page == "none" else [args.active_code_page]
        if code_pages != wanted:
            problems.append(f"the active code page settings are {code_pages}, expected {wanted}")
    dependency = [identity.attrib for identity in root.iterfind(
        f"{{{ASM_V1}}}dependency/{{{ASM_V1}}}dependentAssembly/{{{ASM_V1}}}assemblyIdentity")]
    if not any(a.get("name") == "Microsoft.Windows.Common-Controls"
               and a.get("version") == "6.0.0.0" for a in dependency):
        problems.append("no dependency on Microsoft.Windows.Common-Controls 6.0.0.0")
    supported = {element.get("Id", "").lower() for element in root.iterfind(
        f"{{{COMPATIBILITY}}}compatibility/{{{COMPATIBILITY}}}application/"
        f"{{{COMPATIBILITY}}}supportedOS")}
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in supported]
    if missing:
        problems.append("not listed as supported: " + ", ".join(missing))
    if problems:
        raise CheckFailed("the RT_MANIFEST resource is wrong: " + "; ".join(problems))
    return f"RT_MANIFEST, {len(data)} bytes"


def check_icon(pe, _args):
    data = single_resource(pe, RT_GROUP_ICON, "RT_GROUP_ICON")
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if reserved != 0 or kind != 1 or len(data) != 6 + 14 * count or count == 0:
        raise CheckFailed("the RT_GROUP_ICON resource is not an icon directory")
    images = pe.resources_of_type(RT_ICON)
    sizes = []
    for index in range(count):
        width, _, _, _, _, _, size, image_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * index)
        if image_id not in images or len(images[image_id]) != size:
            raise CheckFailed(f"icon image {image_id} of the RT_GROUP_ICON resource is missing "
                              "or has the wrong size")
        sizes.append(str(width or 256))
    return "RT_GROUP_ICON with sizes " + ", ".join(sizes)


def version_blocks(data, offset=0, end=None):
    """The (key, value bytes, children) blocks of a VS_VERSIONINFO structure."""
    end = len(data) if end is None else end
    while offset + 6 <= end:
        length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            break
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if value_type == 1 else value_length
        value = data[value_start:value_start + value_size]
        children_start = (value_start + value_size + 3) & ~3
        yield key, value, list(version_blocks(data, children_start, offset + length))
        offset = (offset + length + 3) & ~3


def check_version(pe, args):
    data = single_resource(pe, RT_VERSION, "RT_VERSION")
    blocks = list(version_blocks(data))
    if not blocks or blocks[0][0] != "VS_VERSION_INFO" or len(blocks[0][1]) < 52:
        raise CheckFailed("the RT_VERSION resource is not a VS_VERSIONINFO block")
    _, fixed, children = blocks[0]
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise CheckFailed("the RT_VERSION resource has no VS_FIXEDFILEINFO")
    strings = {key: value.decode("utf-16-le").rstrip("\0")
               for block in children if block[0] == "StringFileInfo"
               for table in block[2] for key, value, _ in table[2]}
    dotted = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    found = {"ProductName": strings.get("ProductName"),
             "FileVersion": strings.get("FileVersion"),
             "ProductVersion": strings.get("ProductVersion"),
             "fixed file version": dotted(file_ms, file_ls),
             "fixed product version": dotted(product_ms, product_ls)}
    expected = {"ProductName": PRODUCT_NAME}
    if args.version:
        expected.update({key: args.version for key in found if key != "ProductName"})
    wrong = [f"{key} is {found[key]!r}, expected {value!r}" for key, value in expected.items()
             if found[key] != value]
    if wrong:
        raise CheckFailed("the RT_VERSION resource is wrong: " + "; ".join(wrong))
    return f"RT_VERSION of {found['ProductName']} {found['FileVersion']}"


def check_imports(pe, _args):
    foreign = [name for name in pe.imports
               if name.lower() not in SYSTEM_DLLS and not name.lower().startswith(SYSTEM_DLL_PREFIXES)]
    if foreign:
        raise CheckFailed("imports from DLLs that are not part of Windows: " + ", ".join(foreign))
    return "imports only from " + (", ".join(pe.imports) or "nothing")


def check_debug(pe, _args):
    kept = [name for name in pe.sections if name.startswith(".debug")]
    if pe.symbol_count:
        kept.append(f"a symbol table of {pe.symbol_count} symbols")
    if kept:
        raise CheckFailed("debug information is in the file: " + ", ".join(kept))
    return "no debug sections and no symbol table"


def read_pe(readobj, file):
    run = subprocess.run([readobj, "--file-headers", "--sections", "--coff-imports",
                          "--coff-exports",
                          "--coff-resources", file], capture_output=True, text=True)
    if run.returncode != 0:
        raise CheckFailed(f"{readobj} cannot read {file}: {run.stderr.strip()}")
    return PeFile(run.stdout)


def check_twin(pe, args):
    twin = read_pe(args.readobj, args.same_resources_as)
    if pe.resources != twin.resources:
        differing = sorted(str(key) for key in set(pe.resources) | set(twin.resources)
                           if pe.resources.get(key) != twin.resources.get(key))
        raise CheckFailed(f"the resources differ from those of {args.same_resources_as}: "
                          "(type, name) " + ", ".join(differing))
    return f"the {len(pe.resources)} resources of {os.path.basename(args.same_resources_as)}"


CHECKS = {
    "machine": check_machine, "subsystem": check_subsystem, "exports": check_exports,
    "manifest": check_manifest, "icon": check_icon, "version": check_version,
    "imports": check_imports, "debug": check_debug, "twin": check_twin,
}


def requested_checks(args):
    requested = []
    if args.machine:
        requested.append("machine")
    if args.subsystem:
        requested.append("subsystem")
    if args.exports is not None:
        requested.append("exports")
    requested += [name for name in ("manifest", "icon", "version") if name in args.resources]
    if args.system_imports_only:
        requested.append("imports")
    if args.no_debug_info:
        requested.append("debug")
    if args.same_resources_as:
        requested.append("twin")
    return requested


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readobj", default="llvm-readobj-14")
    parser.add_argument("--machine", help="ARM64, AMD64, ...")
    parser.add_argument("--subsystem", choices=("gui", "console"))
    parser.add_argument("--exports", nargs="*", metavar="NAME",
                        help="the only exported names, in ordinal order; none for no exports")
    parser.add_argument("--resources", nargs="*", default=[],
                        choices=("manifest", "icon", "version"))
    parser.add_argument("--version", help="the expected file and product version, a.b.c.d")
    parser.add_argument("--active-code-page", metavar="CODE_PAGE",
                        help="the manifest's activeCodePage setting (UTF-8, ...), or none for no "
                             "such setting")
    parser.add_argument("--system-imports-only", action="store_true")
    parser.add_argument("--same-resources-as", metavar="FILE",
                        help="a file whose resources this one must have, byte for byte")
    return parse_with_shared_arguments(parser, CHECKS)


def main():
    args = parse_arguments()
    checks = requested_checks(args)
    if not checks:
        sys.exit("check-pe: no check requested")
    try:
        pe = read_pe(args.readobj, args.file)
    except CheckFailed as failure:
        print(f"FAILED {args.file}: {failure}")
        return 1
    return run_checks(args.file, checks, lambda name: CHECKS[name](pe, args), args.expect_failures)


if __name__ == "__main__":
    sys.exit(main())
