"""What every part of make-image shares: the targets, the repository, the refusal type."""

import difflib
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


# Characters that no Windows file name may hold; "/" and "\\" are refused for every target.
WINDOWS_FORBIDDEN_NAME_CHARS = '<>:"|?*'
# The names that Windows gives to devices, not files, with any extension and in any letter case: the
# numbered ports from 0 to 9 and with the superscript digits 1, 2 and 3 as well.
WINDOWS_DEVICE_NAMES = ({"con", "prn", "aux", "nul", "conin$", "conout$"}
                        | {f"{port}{number}" for port in ("com", "lpt") for number in "0123456789\u00b9\u00b2\u00b3"})


def windows_device_name(name):
    """The device that NAME opens on Windows, or None: Windows reads the part before the first ".", without
    the blanks at its end, as the device's name ("CON", "con .txt", "NUL.tar.gz", "COM\u00b9")."""
    stem = name.split(".", 1)[0].rstrip(" ")
    return stem if stem.lower() in WINDOWS_DEVICE_NAMES else None


def check_windows_file_name(what, name):
    """Refuses a name that no Windows file can have: forbidden characters, a blank or "." at its end, which
    Windows drops, or a device name."""
    bad = sorted(set(c for c in name if c in WINDOWS_FORBIDDEN_NAME_CHARS or ord(c) < 32))
    if bad:
        raise ImageError(f"{what} {name!r} holds characters that Windows file names cannot hold: "
                         + " ".join(repr(c) for c in bad))
    if name.endswith(" ") or name.endswith("."):
        raise ImageError(f"{what} {name!r} ends in a blank or '.', which Windows drops")
    device = windows_device_name(name)
    if device is not None:
        raise ImageError(f"{what} {name!r} is a Windows device name ({device}): Windows opens the device, not a "
                         "file, whatever follows the first '.'; choose another name")


def did_you_mean(name, candidates):
    """" (did you mean X?)" for the candidate nearest to NAME, one that differs only in letter case first,
    or "" when none is near."""
    candidates = sorted(set(candidates) - {name})
    same_case = [c for c in candidates if c.lower() == name.lower()]
    near = same_case or difflib.get_close_matches(name, candidates, n=1, cutoff=0.75)
    return f" (did you mean {near[0]}?)" if near else ""
