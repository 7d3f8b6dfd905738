"""The stamp that marks a folder as an image that make-image made: <root>/.tarvik-image.

Key=value lines in UTF-8, one a line. make-image replaces only a folder that holds it,
and the installer tools read the image's name, target, launcher and identity from it.
"""

STAMP_NAME = ".tarvik-image"
TOOL = "make-image"
# The keys in the order they are written; others may be added, none renamed.
KEYS = ("tool", "name", "target", "launcher", "version", "product-name", "vendor", "description", "copyright",
        "icon")
# More than any stamp holds: a bigger file is none of make-image's.
MAX_STAMP_SIZE = 64 * 1024


def stamp_text(facts):
    """The stamp of an image from FACTS, a dict of the keys (tool is added)."""
    facts = dict(facts, tool=TOOL)
    return "".join(f"{key}={facts[key]}\n" for key in KEYS)


def read_stamp(root):
    """The keys of ROOT's stamp, or None when ROOT holds none that make-image wrote. Only a regular file
    is read, so that a FIFO or a device in its place cannot block or feed the tool."""
    path = root / STAMP_NAME
    try:
        if not path.is_file() or path.is_symlink() or path.stat().st_size > MAX_STAMP_SIZE:
            return None
        text = path.read_bytes().decode("utf-8")
    except (OSError, UnicodeDecodeError):
        return None
    facts = {}
    for line in text.split("\n"):
        key, separator, value = line.partition("=")
        if separator:
            facts.setdefault(key, value)
    return facts if facts.get("tool") == TOOL else None
