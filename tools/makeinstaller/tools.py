"""The programs make-installer runs, and the Debian package that brings each."""

import os
import shutil
import subprocess

from . import InstallerError

# program: Debian package
PACKAGES = {
    "wixl": "wixl",
    "msibuild": "msitools",
    "msiinfo": "msitools",
    "osslsigncode": "osslsigncode",
    "openssl": "openssl",
    "dpkg-deb": "dpkg",
}


def find(program):
    """The path of PROGRAM, or a refusal that names the Debian package bringing it."""
    found = shutil.which(program)
    if found is None:
        raise InstallerError(f"{program} not found: install the Debian package {PACKAGES[program]} "
                             f"(apt-get install {PACKAGES[program]}, or run tools/install-deps)")
    return found


def run(program, *arguments, what=None, cwd=None):
    """Runs PROGRAM with ARGUMENTS; a failure is refused with its output. Returns standard output."""
    command = [program if os.path.isabs(str(program)) else find(program), *map(str, arguments)]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=cwd,
                            errors="replace")
    if result.returncode != 0:
        output = (result.stderr.strip() + "\n" + result.stdout.strip()).strip()
        raise InstallerError(f"{what or program} failed (exit code {result.returncode}): {output}")
    return result.stdout
