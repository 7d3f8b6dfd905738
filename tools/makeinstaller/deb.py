"""The Debian package of a Linux image: the image under /opt/<package>, a desktop entry,
the icon in the hicolor icon theme, optionally a /usr/bin/<package> link."""

import os
import pathlib
import re
import shutil
import struct
import tempfile

from makeimage import binaries

from . import InstallerError, tools

# ELF machine numbers and the Debian architecture of each (64-bit little-endian programs).
ARCHITECTURES = {62: "amd64", 183: "arm64", 243: "riscv64", 21: "ppc64el", 22: "s390x"}
PACKAGE_NAME = re.compile(r"[a-z0-9][a-z0-9+.-]+$")
DEBIAN_VERSION = re.compile(r"[0-9][A-Za-z0-9.+~-]*$")
# The sizes the hicolor theme has folders for; an icon of another size goes to /usr/share/pixmaps.
HICOLOR_SIZES = {16, 22, 24, 32, 48, 64, 72, 96, 128, 192, 256, 512}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def package_name(image, given):
    if given is not None:
        if not PACKAGE_NAME.match(given):
            raise InstallerError(f"the package name {given!r} is not a Debian package name: lower-case letters, "
                                 "digits, '+', '-' and '.', at least two, starting with a letter or digit")
        return given
    derived = re.sub(r"[^a-z0-9+.-]+", "-", image.name.lower()).strip("-.+")
    if not PACKAGE_NAME.match(derived):
        raise InstallerError(f"the name {image.name!r} cannot make a Debian package name (lower-case letters, "
                             "digits, '+', '-' and '.'); give one with --package-name")
    return derived


def debian_version(text):
    if not DEBIAN_VERSION.match(text) or text.endswith("-"):
        raise InstallerError(f"the version {text!r} is not a Debian version: it must start with a digit and hold "
                             "only letters, digits, '.', '+', '~' and '-'")
    return text


def architecture(path):
    kind = binaries.elf_kind(path)
    if kind is None:
        raise InstallerError(f"the launcher {path.name} is not a Linux (ELF) program")
    elf_class, byte_order, machine = kind
    if elf_class != 2 or byte_order != 1:
        raise InstallerError(f"the launcher {path.name} is not a 64-bit little-endian program")
    if machine not in ARCHITECTURES:
        raise InstallerError(f"the launcher {path.name} is for ELF machine {machine}, which has no Debian "
                             "architecture here")
    return ARCHITECTURES[machine]


def one_line(what, text):
    if "\n" in text or "\r" in text:
        raise InstallerError(f"the {what} {text!r} holds a line break, which a package field cannot hold here")
    return text


def desktop_quote(text):
    """TEXT as one quoted argument of a desktop entry's Exec key."""
    quoted = '"' + re.sub(r'(["`$\\])', r"\\\1", text.replace("%", "%%")) + '"'
    return quoted.replace("\\", "\\\\")


def png_size(data):
    if not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        return None
    return struct.unpack_from(">II", data, 16)


def icon_images(path):
    """The PNG images of the image's icon (a PNG file, or the PNG images of an .ico file)."""
    data = path.read_bytes()
    if data.startswith(PNG_SIGNATURE):
        return [data]
    if data[:4] == b"\0\0\1\0":
        count = struct.unpack_from("<H", data, 4)[0]
        images = []
        for index in range(count):
            size, offset = struct.unpack_from("<II", data, 6 + 16 * index + 8)
            if data[offset:offset + 8] == PNG_SIGNATURE:
                images.append(data[offset:offset + size])
        if images:
            return images
    raise InstallerError(f"the icon {path.name} holds no PNG image, which the desktop's icon theme needs")


def copy_normalised(source, target):
    """Copies the image, with the modes a package installs: 0755 for programs and folders, 0644 for the rest."""
    shutil.copytree(source, target, symlinks=True, ignore=lambda d, names: [".tarvik-image"] if d == str(source)
                    else [])
    for directory, dirs, files in os.walk(target):
        os.chmod(directory, 0o755)
        for name in files:
            path = pathlib.Path(directory, name)
            if not path.is_symlink():
                path.chmod(0o755 if path.stat().st_mode & 0o111 else 0o644)


def size_in_kib(root):
    total = 0
    for directory, _, files in os.walk(root):
        for name in files:
            path = pathlib.Path(directory, name)
            if not path.is_symlink():
                total += path.stat().st_size
    return (total + 1023) // 1024


def control_text(image, package, version, arch, maintainer, installed_size):
    fields = [("Package", package), ("Version", version), ("Architecture", arch),
              ("Maintainer", one_line("maintainer", maintainer)), ("Installed-Size", str(installed_size)),
              ("Section", "misc"), ("Priority", "optional"),
              ("Description", one_line("description", image.description))]
    return "".join(f"{key}: {value}\n" for key, value in fields)


def desktop_entry(image, package, has_icon):
    lines = ["[Desktop Entry]", "Type=Application", f"Name={one_line('product name', image.product_name)}"]
    if image.description != image.product_name:
        # A comment that repeats the name says nothing (desktop-file-validate warns of it).
        lines.append(f"Comment={one_line('description', image.description)}")
    lines += [f"Exec={desktop_quote(f'/opt/{package}/{image.launcher}')}", "Terminal=false"]
    if has_icon:
        lines.append(f"Icon={package}")
    return "\n".join(lines) + "\n"


def build(image, output, package=None, maintainer=None, bin_link=False):
    if image.target != "linux":
        raise InstallerError(f"the image is for {image.target}; a Debian package is made from a linux image")
    dpkg_deb = tools.find("dpkg-deb")
    package = package_name(image, package)
    version = debian_version(image.version)
    arch = architecture(image.root / image.launcher)
    maintainer = maintainer or image.vendor or image.product_name
    icons = icon_images(image.root / image.icon) if image.icon else []
    work = pathlib.Path(tempfile.mkdtemp(prefix=f".{output.name}.tmp-", dir=output.parent))
    try:
        root = work / "root"
        root.mkdir(mode=0o755)
        (root / "opt").mkdir(mode=0o755)
        copy_normalised(image.root, root / "opt" / package)
        applications = root / "usr" / "share" / "applications"
        applications.mkdir(parents=True)
        (applications / f"{package}.desktop").write_text(desktop_entry(image, package, bool(icons)), encoding="utf-8")
        for data in icons:
            width, height = png_size(data)
            if width == height and width in HICOLOR_SIZES:
                folder = root / "usr" / "share" / "icons" / "hicolor" / f"{width}x{height}" / "apps"
            else:
                folder = root / "usr" / "share" / "pixmaps"
            folder.mkdir(parents=True, exist_ok=True)
            (folder / f"{package}.png").write_bytes(data)
        if image.copyright:
            doc = root / "usr" / "share" / "doc" / package
            doc.mkdir(parents=True)
            (doc / "copyright").write_text(image.copyright + "\n", encoding="utf-8")
        if bin_link:
            (root / "usr" / "bin").mkdir(parents=True)
            (root / "usr" / "bin" / package).symlink_to(f"/opt/{package}/{image.launcher}")
        for directory, dirs, _ in os.walk(root / "usr"):
            os.chmod(directory, 0o755)
        for path in (root / "usr").rglob("*"):
            if path.is_file() and not path.is_symlink():
                path.chmod(0o644)
        control = root / "DEBIAN"
        control.mkdir(mode=0o755)
        (control / "control").write_text(control_text(image, package, version, arch, maintainer,
                                                      size_in_kib(root)), encoding="utf-8")
        built = work / output.name
        tools.run(dpkg_deb, "--root-owner-group", "--build", root, built, what="dpkg-deb")
        os.replace(built, output)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return output
