"""What every part of make-image shares: the targets, the repository, the refusal type."""

import pathlib
import stat




TARGETS = {
    # target: (launcher suffix, path separator inside configuration values)
    "linux": ("", "/"),
    "windows-x64": (".exe", "\\"),
    "windows-arm64": (".exe", "\\"),
}


# Machine field of the PE file header for each Windows target.
PE_MACHINES = {"windows-x64": 0x8664, "windows-arm64": 0xAA64}


class ImageError(Exception):
    """A refusal or failure with the message meant for the user."""


def is_absolute_for(target, entry):
    if TARGETS[target][1] == "\\":
        return pathlib.PureWindowsPath(entry).is_absolute()
    return entry.startswith("/")


REPO = pathlib.Path(__file__).resolve().parents[2]


SPECIAL_FILE_KINDS = ((stat.S_ISFIFO, "a FIFO (named pipe)"), (stat.S_ISSOCK, "a socket"),
                      (stat.S_ISCHR, "a character device"), (stat.S_ISBLK, "a block device"))


def check_copyable(what, path):
    """Refuses a file or folder to copy that is or holds a FIFO, a socket or a device: reading one can block
    or never end, and a copy of it is no file of the image."""
    entries = [path] if not path.is_dir() or path.is_symlink() else [path, *path.rglob("*")]
    for entry in entries:
        mode = entry.lstat().st_mode
        for test, kind in SPECIAL_FILE_KINDS:
            if test(mode):
                shown = entry.name if entry == path else entry.relative_to(path)
                raise ImageError(f"{what} {path} " + ("is" if entry == path else f"holds {shown}, which is")
                                 + f" {kind}, which cannot be copied into an image; give a regular file"
                                 + ("" if entry == path else " there or leave it out"))
