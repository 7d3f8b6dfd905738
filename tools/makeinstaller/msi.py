"""Building an image's MSI package with wixl, for x64 or ARM64, signed when asked."""

import os
import pathlib
import shutil
import tempfile

from . import InstallerError, arm64, tools, wix

# The note starts the WiX source's second line, after the XML declaration.
SOURCE_MARK = "<!-- Made by tools/make-installer from the image "
SOURCE_NOTE = (SOURCE_MARK + "{root}. File sources are relative to the image's root; wixl -a x64 builds it "
               "there{arm64}. -->\n")
# More than the declaration and the note take.
SOURCE_HEAD_SIZE = 4096


def made_source(path):
    """Whether PATH is a WiX source that make-installer wrote: a regular file whose second line is its note."""
    if path.is_symlink() or not path.is_file():
        return False
    with open(path, "rb") as file:
        lines = file.read(SOURCE_HEAD_SIZE).decode("utf-8", errors="replace").split("\n")
    return len(lines) > 1 and lines[1].startswith(SOURCE_MARK)


def stage(image, directory, signer):
    """The image's files under DIRECTORY (linked where the file system allows), its launcher signed."""
    for relative in image.directories():
        (directory / relative).mkdir(parents=True)
    for relative in image.files():
        source, target = image.root / relative, directory / relative
        if relative == image.launcher and signer is not None:
            signer.sign(source, target, image.product_name)
            continue
        try:
            os.link(source, target)
        except OSError:
            shutil.copy2(source, target)


def build(image, request, output, signer=None):
    """Writes the package OUTPUT and its WiX source beside it (OUTPUT with .wxs)."""
    text = wix.source(image, request)
    wixl = tools.find("wixl")
    if image.target == "windows-arm64":
        tools.find("msibuild")
    tools.find("msiinfo")
    source = output.with_suffix(".wxs")
    note = SOURCE_NOTE.format(root=image.root, arm64=", then the summary's Template becomes "
                              + arm64.TEMPLATE if image.target == "windows-arm64" else "")
    text = text.replace("\n", "\n" + note, 1)
    work = pathlib.Path(tempfile.mkdtemp(prefix=f".{output.name}.tmp-", dir=output.parent))
    try:
        staged = work / "image"
        staged.mkdir()
        stage(image, staged, signer)
        (work / source.name).write_text(text, encoding="utf-8")
        package = work / output.name
        tools.run(wixl, "-a", "x64", "-o", package, work / source.name, cwd=staged, what="wixl")
        if image.target == "windows-arm64":
            arm64.mark(package, image.description, image.vendor or image.product_name)
        if signer is not None:
            signed = work / ("signed-" + output.name)
            signer.sign(package, signed, image.product_name)
            package = signed
        os.replace(work / source.name, source)
        os.replace(package, output)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return output, source
