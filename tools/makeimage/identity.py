"""The application's identity in its Windows executable: file name, version block, icon, manifest identity."""

import base64
import functools
import json
import pathlib
import re
import shutil
import struct
import subprocess

from .common import ImageError, REPO, TARGETS, check_windows_file_name
from .config import check_value
from .icons import BITMAP_HEADER_SIZES, PNG_SIGNATURE, IconError, bitmap_size, png_size


def check_name(target, name):
    if not name:
        raise ImageError("the application name is empty")
    if "/" in name or "\\" in name:
        raise ImageError(f"the application name {name!r} holds a path separator; give a plain file name")
    if name in (".", ".."):
        raise ImageError(f"the application name {name!r} is not a file name")
    check_value("the application name", name)
    if TARGETS[target][0]:
        check_windows_file_name("the application name", name)
        if name.lower().endswith(".exe"):
            raise ImageError(f"give the application name without .exe (got {name!r}); the launcher gets .exe itself")


DEFAULT_APP_VERSION = "1.0"
# The longest text written into the version block; its lengths are 16-bit byte counts.
MAX_VERSION_TEXT = 1000
ICO_SIGNATURE = b"\0\0\1\0"


# The identity name of a side-by-side manifest: letters, digits, "." , "-" and "_" only.
MANIFEST_NAME_CHARS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-_")


def identity_options(args):
    return [("--icon", args.icon), ("--app-version", args.app_version), ("--product-name", args.product_name),
            ("--vendor", args.vendor), ("--description", args.description), ("--copyright", args.copyright)]


def check_identity(args):
    """The application's identity: what exe-identity.mjs writes into a Windows executable, and the facts
    that the image's stamp keeps for every target (the installer step reads them there)."""
    version_text = version_text_value("--app-version", args.app_version, DEFAULT_APP_VERSION)
    numbers = parse_app_version(version_text)
    product_name = version_text_value("--product-name", args.product_name, args.name)
    description = version_text_value("--description", args.description, args.name)
    vendor = version_text_value("--vendor", args.vendor)
    copyright_text = version_text_value("--copyright", args.copyright)
    strings = {
        "FileDescription": description,
        "FileVersion": version_text,
        "InternalName": args.name,
        "OriginalFilename": args.name + ".exe",
        "ProductName": product_name,
        "ProductVersion": version_text,
    }
    if vendor is not None:
        strings["CompanyName"] = vendor
    if copyright_text is not None:
        strings["LegalCopyright"] = copyright_text
    icons = None if args.icon is None else load_icon(pathlib.Path(args.icon))
    dotted = ".".join(str(n) for n in numbers)
    return {
        "version": {"numbers": numbers},
        "strings": strings,
        "icons": icons,
        "identity": {"name": manifest_identity_name(args.vendor, args.name), "version": dotted},
        "icon_file": None if icons is None else "app/.icon" + icon_suffix(pathlib.Path(args.icon)),
        "facts": {"version": version_text, "product-name": product_name, "vendor": vendor or "",
                  "description": description, "copyright": copyright_text or ""},
    }


def icon_suffix(path):
    return ".png" if read_icon_bytes(path).startswith(PNG_SIGNATURE) else ".ico"


# The leading numbers of a version (1.7.14 of 1.7.14-SNAPSHOT) and what follows them.
VERSION_NUMBERS = re.compile(r"([0-9]+(?:\.[0-9]+)*)(.*)", re.DOTALL)


def parse_app_version(text):
    """The four numbers of the fixed version: the leading numbers of TEXT, which may go on with any
    label that does not start with a digit or a further ".NUMBER" (1.7.14-SNAPSHOT gives 1.7.14.0)."""
    match = VERSION_NUMBERS.fullmatch(text)
    if match is None:
        raise ImageError(f"the application version {text!r} does not start with a number; give one to four "
                         "numbers joined by '.', optionally followed by a label (for example 2.1, 1.4.0.12 or "
                         "1.7.14-SNAPSHOT)")
    parts = match.group(1).split(".")
    if len(parts) > 4:
        raise ImageError(f"the application version {text!r} starts with {len(parts)} numbers; Windows holds at "
                         "most four (for example 1.4.0.12)")
    numbers = [int(p) for p in parts]
    if any(n > 0xFFFF for n in numbers):
        raise ImageError(f"the application version {text!r} has a part above 65535, which Windows cannot hold")
    return numbers + [0] * (4 - len(numbers))


def version_text_value(option, value, default=None):
    if value is None:
        return default
    if any(c in value for c in "\r\n\0"):
        raise ImageError(f"{option} {value!r} holds a line break or a NUL character; give one line of text")
    if not value.strip():
        raise ImageError(f"{option} is empty; leave it out for no such entry")
    if len(value) > MAX_VERSION_TEXT:
        raise ImageError(f"{option} is longer than {MAX_VERSION_TEXT} characters")
    try:
        value.encode("utf-16-le")
    except UnicodeEncodeError:
        raise ImageError(f"{option} {value!r} is not valid text") from None
    return value


def manifest_identity_name(vendor, name):
    """The manifest's identity name, Vendor.Name as Windows suggests, in the characters it allows."""
    words = [w for w in (vendor, name) if w is not None]
    cleaned = ["".join(c if c in MANIFEST_NAME_CHARS else "_" for c in w).strip(".") for w in words]
    return ".".join(w for w in cleaned if w) or "Application"


# More than any icon of 256x256 pixels needs, even one of several sizes without compression.
MAX_ICON_SIZE = 16 * 1024 * 1024


@functools.lru_cache(maxsize=None)
def read_icon_bytes(path):
    """The bytes of the icon file PATH: a regular file (a FIFO would block) of at most MAX_ICON_SIZE."""
    if not path.exists():
        raise ImageError(f"icon not found: {path}")
    if not path.is_file():
        raise ImageError(f"the icon {path} is not a regular file; give an .ico file or a PNG image")
    if path.stat().st_size > MAX_ICON_SIZE:
        raise ImageError(f"the icon {path} is bigger than {MAX_ICON_SIZE // (1024 * 1024)} MB; an icon of "
                         "256x256 pixels is far smaller")
    return path.read_bytes()


def load_icon(path):
    """The images of an icon file or of one PNG image, as the executable's icon directory lists them."""
    data = read_icon_bytes(path)
    if data.startswith(PNG_SIGNATURE):
        return [png_icon_image(path, data)]
    if data.startswith(ICO_SIGNATURE):
        return ico_images(path, data)
    raise ImageError(f"the icon {path} is neither an icon file (.ico) nor a PNG image")


def png_icon_image(path, data):
    try:
        width, height = png_size(data)
    except IconError as error:
        raise ImageError(f"the PNG image {path} is damaged: {error}; save it again from an image editor") from None
    if not (1 <= width <= 256 and 1 <= height <= 256):
        raise ImageError(f"the PNG image {path} is {width}x{height} pixels; an icon is at most 256x256 "
                         "(give a smaller PNG, or an .ico file with several sizes)")
    return icon_image(width, height, 0, 1, 32, data)


def ico_images(path, data):
    count = int.from_bytes(data[4:6], "little")
    if count == 0:
        raise ImageError(f"the icon file {path} holds no image")
    if len(data) < 6 + 16 * count:
        raise ImageError(f"the icon file {path} is cut short: its directory lists {count} images")
    images = []
    for index in range(count):
        width, height, colors, _, planes, bit_count, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * index)
        image = data[offset:offset + size]
        if size == 0 or len(image) != size:
            raise ImageError(f"the icon file {path} is damaged: image {index + 1} lies outside the file")
        try:
            if image.startswith(PNG_SIGNATURE):
                found = png_size(image)
            elif image[:4] in [n.to_bytes(4, "little") for n in BITMAP_HEADER_SIZES]:
                found = bitmap_size(image)[:2]
            else:
                raise IconError("it is neither a bitmap nor a PNG")
        except IconError as error:
            raise ImageError(f"the icon file {path} is damaged: image {index + 1} ({width or 256}x{height or 256}): "
                             f"{error}; save the icon again from an icon editor") from None
        if found != (width or 256, height or 256):
            raise ImageError(f"the icon file {path} is damaged: image {index + 1} is {found[0]}x{found[1]} pixels, "
                             f"but the file's directory says {width or 256}x{height or 256}")
        images.append(icon_image(width or 256, height or 256, colors, planes, bit_count, image))
    return images


def icon_image(width, height, colors, planes, bit_count, data):
    return {"width": width, "height": height, "colors": colors, "planes": planes, "bitCount": bit_count,
            "data": base64.b64encode(data).decode("ascii")}


def write_identity(identity, launcher, exe):
    """Copies LAUNCHER to EXE with the application's identity, through tools/exe-identity.mjs."""
    node = shutil.which("node")
    if node is None:
        raise ImageError("node not found: the Windows executable's resources are written with Node.js "
                         "(run tools/install-deps)")
    if not (REPO / "node_modules" / "resedit" / "package.json").is_file():
        raise ImageError(f"the npm package resedit is not installed in {REPO / 'node_modules'} (run tools/install-deps)")
    request = dict(identity, input=str(launcher), output=str(exe))
    result = subprocess.run([node, str(REPO / "tools" / "exe-identity.mjs")], input=json.dumps(request),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise ImageError(f"cannot write the application's identity into {exe.name}: {result.stderr.strip()}")
