"""The summary of an ARM64 package.

wixl builds packages for x86 and x64 only. An ARM64 package is an x64 one (64-bit
components under ProgramFiles64Folder) whose summary names the Arm64 platform in its
Template ("Arm64;1033"); Windows Installer 5.0 on ARM64 installs it as a native
package. msibuild rewrites the summary, keeping the package code wixl gave it.
"""

import re

from . import InstallerError, tools

TEMPLATE = "Arm64;1033"


def summary(path):
    """The summary of the package at PATH as msiinfo prints it: {field: value}."""
    fields = {}
    for line in tools.run("msiinfo", "suminfo", path).splitlines():
        key, _, value = line.partition(": ")
        fields[key] = value
    return fields


def mark(path, subject, author):
    """Makes the x64 package at PATH an ARM64 one."""
    package_code = summary(path).get("Revision number (UUID)", "")
    if not re.fullmatch(r"\{[0-9A-F-]{36}\}", package_code):
        raise InstallerError(f"cannot read the package code of {path} (msiinfo gave {package_code!r})")
    tools.run("msibuild", path, "-s", subject, author, TEMPLATE, package_code, what="msibuild (ARM64 summary)")
    if summary(path).get("Template") != TEMPLATE:
        raise InstallerError(f"msibuild did not set the Template of {path} to {TEMPLATE}")
