"""Writing the launcher configuration: values, escapes and the file's text."""

import re

from .common import ImageError, TARGETS, is_absolute_for


def escape_value(text):
    """Writes a literal text so that the launcher's macro expansion gives it back unchanged.

    Every "$" becomes "\\$". A backslash is doubled only where the expansion would take it
    as the start of an escape: before another backslash or before a "$" (which itself is
    written as "\\$"). Other backslashes, such as those of C:\\Apps\\x.jar, stay single.
    """
    out = []
    for i, char in enumerate(text):
        if char == "$":
            out.append("\\$")
        elif char == "\\" and i + 1 < len(text) and text[i + 1] in "\\$":
            out.append("\\\\")
        else:
            out.append(char)
    return "".join(out)


def check_value(what, text):
    """Refuses a value that no configuration line can carry."""
    if "\n" in text or "\r" in text:
        raise ImageError(f"{what} {text!r} holds a line break, which a configuration value cannot hold")
    if "\0" in text:
        raise ImageError(f"{what} {text!r} holds a NUL character, which a configuration value cannot hold")
    try:
        text.encode("utf-8")
    except UnicodeEncodeError:
        # The launcher reads a line that is not valid UTF-8 as an empty line.
        raise ImageError(f"{what} {text!r} is not valid text (it cannot be written as UTF-8)") from None
    return text


def appdir_value(target, entry):
    """A value naming ENTRY inside the application directory, or ENTRY itself when absolute."""
    if is_absolute_for(target, entry):
        return escape_value(entry)
    # A separator always follows the macro name, so it cannot run on into the entry.
    return "$APPDIR" + escape_value(TARGETS[target][1] + entry)


def config_text(application, java_options, arguments):
    """The configuration file text: sections in fixed order, one value a line, LF line ends."""
    lines = ["[Application]"]
    lines += [f"{key}={value}" for key, value in application]
    lines += ["", "[JavaOptions]"]
    lines += [f"java-options={value}" for value in java_options]
    lines += ["", "[ArgOptions]"]
    lines += [f"arguments={value}" for value in arguments]
    return "\n".join(lines) + "\n"


# "$$" that is no escaped "$" followed by "$", and a pair of backslashes that stands alone before
# anything but "$".
DOUBLE_DOLLAR = re.compile(r"(?<!\\)\$\$")
LONE_BACKSLASH_PAIR = re.compile(r"(?<!\\)\\\\(?![\\$])")


def value_warnings(what, value):
    """Warnings for escapes of a configuration value that are often meant as something else: "$$", which
    is no escape (a "$" and what follows it), and a lone pair of backslashes, which is one backslash (as
    at the start of a network path)."""
    warnings = []
    if DOUBLE_DOLLAR.search(value):
        warnings.append(f"{what} '{value}' holds '$$', which the launcher reads as a '$' followed by what comes "
                        "after it ($$APPDIR gives $ and the application directory); write \\$ for a literal dollar")
    if LONE_BACKSLASH_PAIR.search(value):
        warnings.append(f"{what} '{value}' holds '\\\\', which the launcher reads as one backslash; write "
                        "\\\\\\\\ for two (a network path \\\\host\\share is written \\\\\\\\host\\share)")
    return warnings
