"""What every part of make-image shares: the targets, the repository, the refusal type."""

import pathlib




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
