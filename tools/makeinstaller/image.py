"""Reading an application image: its stamp (.tarvik-image), identity and files."""

import dataclasses
import os
import pathlib

from makeimage.common import TARGETS
from makeimage.stamp import STAMP_NAME as STAMP, TOOL

from . import InstallerError


@dataclasses.dataclass
class Image:
    root: pathlib.Path
    name: str
    target: str
    launcher: str
    version: str
    product_name: str
    vendor: str
    description: str
    copyright: str
    icon: str  # relative to the root, "/" separated; empty when none

    @property
    def windows(self):
        return self.target.startswith("windows")

    def files(self):
        """Every file of the image but its stamp, as "/"-separated paths relative to the root, sorted."""
        found = []
        for directory, dirs, names in os.walk(self.root):
            dirs.sort()
            for name in names:
                path = pathlib.Path(directory, name)
                relative = path.relative_to(self.root).as_posix()
                if relative != STAMP:
                    found.append(relative)
        return sorted(found)

    def directories(self):
        """Every directory below the root, relative and "/"-separated, parents first."""
        found = []
        for directory, dirs, _ in os.walk(self.root):
            dirs.sort()
            found += [pathlib.Path(directory, d).relative_to(self.root).as_posix() for d in dirs]
        return sorted(found)


def parse_stamp(text):
    values = {}
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        key, equals, value = line.partition("=")
        if not equals:
            raise InstallerError(f"line {number} of its {STAMP} is not key=value: {line!r}")
        values[key] = value
    return values


def read(root):
    """The image at ROOT; anything that is not an image make-image made is refused."""
    root = pathlib.Path(root)
    if not root.is_dir():
        raise InstallerError(f"{root} is not an image: no such directory")
    stamp = root / STAMP
    if not stamp.is_file():
        raise InstallerError(f"{root} is not an image: it has no {STAMP} (make it with tools/make-image)")
    try:
        values = parse_stamp(stamp.read_bytes().decode("utf-8"))
    except UnicodeDecodeError:
        raise InstallerError(f"{root} is not an image: its {STAMP} is not UTF-8 text") from None
    except InstallerError as error:
        raise InstallerError(f"{root} is not an image: {error}") from None
    if values.get("tool") != TOOL:
        raise InstallerError(f"{root} is not an image: its {STAMP} does not say tool={TOOL}")
    missing = [k for k in ("name", "target", "launcher", "version") if not values.get(k)]
    if missing:
        raise InstallerError(f"{root} is not an image: its {STAMP} lacks " + ", ".join(missing))
    if values["target"] not in TARGETS:
        raise InstallerError(f"{root} is not an image: its target {values['target']!r} is none of "
                             + ", ".join(TARGETS))
    image = Image(root=root.resolve(), name=values["name"], target=values["target"], launcher=values["launcher"],
                  version=values["version"], product_name=values.get("product-name") or values["name"],
                  vendor=values.get("vendor", ""), description=values.get("description") or values["name"],
                  copyright=values.get("copyright", ""), icon=values.get("icon", ""))
    check_inside(image, image.launcher, "launcher")
    if "/" in image.launcher or "\\" in image.launcher:
        raise InstallerError(f"{root} is not an image: its launcher {image.launcher!r} is not a file in the root")
    if image.icon:
        check_inside(image, image.icon, "icon")
    if not (image.root / "app").is_dir():
        raise InstallerError(f"{root} is not an image: it has no app directory")
    return image


def check_inside(image, relative, what):
    path = (image.root / relative).resolve()
    if image.root not in path.parents or not path.is_file():
        raise InstallerError(f"{image.root} is not an image: its {what} {relative!r} is not a file in it")
