"""Reading a JAR manifest as a Java 17 start reads it.

`java -jar` reads the manifest twice: the native launcher first (for its own
attributes), then the Java class library, which gives the main class. Each
refuses manifests that the other takes, and what either refuses cannot start:

- The native reader sees the text up to its first NUL byte and its main section
  up to the first blank line. Each line there must be "Name: value", with a
  blank after the colon ("Invalid or corrupt jarfile" otherwise).
- The class library reads lines of at most 512 bytes with their line end; a
  last line without a line end is dropped (so its attribute is lost). A name
  is 1 to 70 letters, digits, "-" or "_"; a value follows ": ". After the
  main section each section starts with a "Name: " line.

Where they part, the refusal says what `java -jar` would say.
"""

import re

# The longest line, line end included, that the class library reads.
LINE_BUFFER = 512
ATTRIBUTE_NAME = re.compile(rb"[A-Za-z0-9_-]{1,70}")

CORRUPT = 'java -jar says "Invalid or corrupt jarfile"'
UNEXPECTED = 'java -jar says "An unexpected error occurred while trying to open file"'


class ManifestError(Exception):
    """A manifest that a Java start refuses: what is wrong and what Java says."""


def main_attributes(data):
    """The main attributes of manifest DATA as the class library reads them, keyed by lower-case name (the
    last of a repeated name wins); raises ManifestError when either reader refuses the manifest."""
    check_native_reader(data)
    return class_library_attributes(data)


def check_native_reader(data):
    text = data.split(b"\0", 1)[0]
    position, line_number = 0, 0
    while position < len(text) and text[position:position + 1] not in (b"\r", b"\n"):
        end = next_line_end(text, position)
        line = text[position:end]
        line_number += 1
        position = skip_line_end(text, end)
        while text[position:position + 1] == b" ":
            end = next_line_end(text, position)
            if end == len(text):
                raise ManifestError(f"its continuation line {line_number + 1} has no line end ({CORRUPT})")
            line_number += 1
            position = skip_line_end(text, end)
        colon = line.find(b":")
        if colon < 0:
            raise ManifestError(f"line {line_number} {shown(line)} has no colon ({CORRUPT})")
        if line[colon + 1:colon + 2] != b" ":
            raise ManifestError(f"line {line_number} {shown(line)} has no blank after its colon ({CORRUPT})")


def next_line_end(text, position):
    ends = [i for i in (text.find(b"\r", position), text.find(b"\n", position)) if i >= 0]
    return min(ends) if ends else len(text)


def skip_line_end(text, end):
    if text[end:end + 2] == b"\r\n":
        return end + 2
    return end + 1 if end < len(text) else end


def class_library_lines(data):
    """The lines that the class library reads, each with its line end (CRLF, LF or CR), at most LINE_BUFFER
    bytes each: a longer line is cut there, without a line end."""
    position = 0
    while position < len(data):
        limit = min(len(data), position + LINE_BUFFER)
        end = position
        while end < limit and data[end] not in b"\r\n":
            end += 1
        if end == len(data):
            return  # a line without a line end is dropped
        if end < limit:
            end += 1
            if data[end - 1] == 0x0D and end < len(data) and data[end] == 0x0A and end < limit:
                end += 1
        yield data[position:end]
        position = end


def class_library_attributes(data):
    lines = list(class_library_lines(data))
    attributes, index = read_section(lines, 0, main=True)
    skip_empty = True
    while index < len(lines):
        line = strip_line_end(lines[index], index)
        if not line and skip_empty:
            index += 1
            continue
        if not line.lower().startswith(b"name: "):
            raise ManifestError(f"line {index + 1} {shown(line)} follows the main section but starts no section "
                                f"with \"Name: \" ({UNEXPECTED}); end the main section only after its last attribute")
        index += 1
        while index < len(lines) and lines[index].startswith(b" "):
            index += 1
        _, index = read_section(lines, index, main=False)
        skip_empty = True
    return attributes


def strip_line_end(line, index):
    if line[-1:] not in (b"\r", b"\n"):
        raise ManifestError(f"line {index + 1} is longer than {LINE_BUFFER - 2} bytes, the most that Java reads "
                            f"({UNEXPECTED}); break it into continuation lines")
    line = line[:-1]
    return line[:-1] if line.endswith(b"\r") else line


def read_section(lines, index, main):
    attributes, name, value = {}, None, None
    while index < len(lines):
        line = strip_line_end(lines[index], index)
        index += 1
        if not line:
            break
        if line.startswith(b" "):
            if name is None:
                raise ManifestError(f"line {index} continues no attribute ({UNEXPECTED})")
            value += line[1:]
        else:
            colon = line.find(b":")
            if colon < 0 or line[colon + 1:colon + 2] != b" ":
                raise ManifestError(f"line {index} {shown(line)} is not \"Name: value\" ({CORRUPT})")
            name, value = line[:colon], line[colon + 2:]
            if not ATTRIBUTE_NAME.fullmatch(name):
                raise ManifestError(f"line {index} names the attribute {shown(name)}, which is not 1 to 70 letters, "
                                    f"digits, '-' or '_' ({UNEXPECTED})")
        if index < len(lines) and lines[index].startswith(b" "):
            continue
        attributes[name.decode("ascii").lower()] = value.decode("utf-8", errors="replace")
    return attributes, index


def shown(line):
    text = line.decode("utf-8", errors="replace")
    return repr(text if len(text) <= 60 else text[:57] + "...")
