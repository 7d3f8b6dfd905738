"""Windows files for the image assembler's tests: small executables where no Windows build is at hand,
icons, and a reader of a PE file's section table.

A fixture is laid out like the launchers the Windows builds make: code, an export table with
jvmLauncherGetAPI alone, the launcher's resources (its manifest, a version block, an icon),
relocations after the resources and, like the x64 build, a discardable .gnu_debuglink section
behind them whose long name lies in the COFF string table. Nothing in it runs; it is read back
with llvm-readobj.
"""

import pathlib
import struct
import zlib

REPO = pathlib.Path(__file__).resolve().parents[2]
RESOURCES = REPO / "src" / "windows" / "native" / "applauncher" / "resources"

FILE_ALIGNMENT = 0x200
SECTION_ALIGNMENT = 0x1000
IMAGE_BASE = 0x140000000
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
UTF8_SETTING = ('      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">'
                'UTF-8</activeCodePage>\n')


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def launcher_manifest(utf8):
    """The manifest as the build writes it from its template (cmake/Windows.cmake)."""
    text = (RESOURCES / "launcher.manifest.in").read_text(encoding="utf-8")
    setting = "\n      " + UTF8_SETTING.strip() if utf8 else ""
    return text.replace("@LAUNCHER_ACTIVE_CODE_PAGE@", setting, 1).encode("utf-8")


def version_block():
    """A VS_VERSIONINFO like the launcher's own: product tarvik-launcher 1.0.0.0."""

    def block(key, value=b"", children=b"", text=False):
        key_bytes = (key + "\0").encode("utf-16-le")
        head_size = 6 + len(key_bytes)
        padding = b"\0" * (align(head_size, 4) - head_size)
        value_padding = b"\0" * (align(len(value), 4) - len(value)) if children else b""
        value_length = len(value) // 2 if text else len(value)
        body = key_bytes + padding + value + value_padding + children
        length = 6 + len(body)
        return struct.pack("<HHH", length, value_length, 1 if text else 0) + body + b"\0" * (align(length, 4) - length)

    def string(key, value):
        return block(key, (value + "\0").encode("utf-16-le"), text=True)

    fixed = struct.pack("<13I", 0xFEEF04BD, 0x10000, 0x10000, 0, 0x10000, 0, 0x3F, 0, 0x40004, 1, 0, 0, 0)
    strings = b"".join(string(k, v) for k, v in (("FileDescription", "tarvik-launcher"), ("FileVersion", "1.0.0.0"),
                                                 ("InternalName", "applauncher"),
                                                 ("OriginalFilename", "applauncher.exe"),
                                                 ("ProductName", "tarvik-launcher"), ("ProductVersion", "1.0.0.0")))
    table = block("040904B0", children=strings, text=True)
    return block("VS_VERSION_INFO", fixed, block("StringFileInfo", children=table, text=True)
                 + block("VarFileInfo", children=block("Translation", struct.pack("<HH", 0x409, 1200))))


def launcher_icon_resources():
    """The launcher's own icon file as icon resources: the group (id 1) and its images (ids 1...)."""
    data = (RESOURCES / "launcher.ico").read_bytes()
    count = struct.unpack_from("<H", data, 4)[0]
    group = struct.pack("<HHH", 0, 1, count)
    images = []
    for index in range(count):
        width, height, colors, reserved, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data,
                                                                                        6 + 16 * index)
        images.append((RT_ICON, index + 1, data[offset:offset + size]))
        group += struct.pack("<BBBBHHIH", width, height, colors, reserved, planes, bits, size, index + 1)
    return [(RT_GROUP_ICON, 1, group)] + images


def resource_section(entries, rva):
    """A resource directory of (type, id, data) entries, language 0x409, placed at RVA."""
    types = {}
    for type_id, name_id, data in entries:
        types.setdefault(type_id, []).append((name_id, data))
    # Directory tables first, then data entries, then the data.
    layout = []

    def directory_size(count):
        return 16 + 8 * count

    offset = directory_size(len(types))
    name_tables = {}
    for type_id in sorted(types):
        name_tables[type_id] = offset
        offset += directory_size(len(types[type_id]))
    language_tables = {}
    for type_id in sorted(types):
        for name_id, _ in sorted(types[type_id]):
            language_tables[(type_id, name_id)] = offset
            offset += directory_size(1)
    data_entries = {}
    for key in language_tables:
        data_entries[key] = offset
        offset += 16
    data_offsets = {}
    for type_id in sorted(types):
        for name_id, data in sorted(types[type_id]):
            offset = align(offset, 8)
            data_offsets[(type_id, name_id)] = offset
            layout.append((offset, data))
            offset += len(data)
    section = bytearray(offset)

    def write_directory(at, items):
        struct.pack_into("<IIHHHH", section, at, 0, 0, 0, 0, 0, len(items))
        for i, (item_id, target, is_directory) in enumerate(items):
            struct.pack_into("<II", section, at + 16 + 8 * i, item_id, target | (0x80000000 if is_directory else 0))

    write_directory(0, [(t, name_tables[t], True) for t in sorted(types)])
    for type_id in sorted(types):
        write_directory(name_tables[type_id], [(n, language_tables[(type_id, n)], True)
                                               for n, _ in sorted(types[type_id])])
    for key, at in language_tables.items():
        write_directory(at, [(0x409, data_entries[key], False)])
        data = dict(types[key[0]])[key[1]]
        struct.pack_into("<IIII", section, data_entries[key], rva + data_offsets[key], len(data), 0, 0)
    for at, data in layout:
        section[at:at + len(data)] = data
    return bytes(section)


def export_section(rva, function_rva):
    """An export directory naming jvmLauncherGetAPI at ordinal 1."""
    dll_name, name = b"applauncher.exe\0", b"jvmLauncherGetAPI\0"
    functions_at, names_at, ordinals_at = 40, 44, 48
    dll_name_at = 52
    name_at = dll_name_at + len(dll_name)
    directory = struct.pack("<IIHHIIIIIII", 0, 0, 0, 0, rva + dll_name_at, 1, 1, 1,
                            rva + functions_at, rva + names_at, rva + ordinals_at)
    return (directory + struct.pack("<I", function_rva) + struct.pack("<I", rva + name_at) + struct.pack("<H", 0)
            + b"\0\0" + dll_name + name)


def minimal_pe(machine, subsystem=2, utf8=False):
    """The bytes of a fixture executable for MACHINE (0x8664, 0xAA64), GUI (2) or console (3)."""
    sections = []  # (name, characteristics, data)
    text_rva = SECTION_ALIGNMENT
    code = b"\xc3" * 16 if machine == 0x8664 else b"\xc0\x03\x5f\xd6" * 4  # ret
    sections.append((b".text", 0x60000020, code))
    edata_rva = 2 * SECTION_ALIGNMENT
    sections.append((b".edata", 0x40000040, export_section(edata_rva, text_rva)))
    rsrc_rva = 3 * SECTION_ALIGNMENT
    resources = [(RT_MANIFEST, 1, launcher_manifest(utf8)), (RT_VERSION, 1, version_block())]
    resources += launcher_icon_resources()
    rsrc = resource_section(resources, rsrc_rva)
    sections.append((b".rsrc", 0x40000040, rsrc))
    reloc_rva = rsrc_rva + align(len(rsrc), SECTION_ALIGNMENT)
    reloc = struct.pack("<II", text_rva, 8 + 4) + struct.pack("<HH", 0, 0)  # one page, padding entries only
    sections.append((b".reloc", 0x42000040, reloc))
    debuglink_rva = reloc_rva + SECTION_ALIGNMENT
    debuglink = b"applauncher.exe.debug\0\0\0" + b"\x12\x34\x56\x78"
    sections.append((b"/4", 0x42000040, debuglink))
    string_table = struct.pack("<I", 4 + len(b".gnu_debuglink\0")) + b".gnu_debuglink\0"

    headers_size = align(0x80 + 4 + 20 + 240 + 40 * len(sections), FILE_ALIGNMENT)
    raw = bytearray()
    section_headers = b""
    raw_at = headers_size
    rvas = [text_rva, edata_rva, rsrc_rva, reloc_rva, debuglink_rva]
    for (name, characteristics, data), rva in zip(sections, rvas):
        raw_size = align(len(data), FILE_ALIGNMENT)
        section_headers += struct.pack("<8sIIIIIIHHI", name, len(data), rva, raw_size, raw_at, 0, 0, 0, 0,
                                       characteristics)
        raw += data + b"\0" * (raw_size - len(data))
        raw_at += raw_size
    symbol_table_at = raw_at
    image_size = align(debuglink_rva + len(debuglink), SECTION_ALIGNMENT)

    directories = [(0, 0)] * 16
    directories[0] = (edata_rva, len(sections[1][2]))
    directories[2] = (rsrc_rva, len(rsrc))
    directories[5] = (reloc_rva, len(reloc))
    optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", 0x20B, 2, 40, align(len(code), FILE_ALIGNMENT),
                           0x1000, 0, text_rva, text_rva, IMAGE_BASE, SECTION_ALIGNMENT, FILE_ALIGNMENT,
                           6, 0, 0, 0, 6, 0, 0, image_size, headers_size, 0, subsystem, 0x160,
                           0x200000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += b"".join(struct.pack("<II", rva, size) for rva, size in directories)
    file_header = struct.pack("<HHIIIHH", machine, len(sections), 0, symbol_table_at, 0, len(optional), 0x22)
    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x80)
    head = bytes(dos) + b"PE\0\0" + file_header + optional + section_headers
    return head + b"\0" * (headers_size - len(head)) + bytes(raw) + string_table


# ---------------------------------------------------------------------------
# Icons, and the section table of a PE file


def png_image(width, height, pixels):
    """A PNG image of WIDTH x HEIGHT RGBA PIXELS (four bytes each, rows top-down)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    row = 4 * width
    rows = b"".join(b"\0" + pixels[y * row:(y + 1) * row] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def noise(count):
    """COUNT bytes that do not compress, the same on every run."""
    state, out = 0x2545F491, bytearray()
    while len(out) < count:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(state >> 16 & 0xFF)
    return bytes(out)


def bitmap_icon_image(size, bgra):
    """A 32-bit icon image (BITMAPINFOHEADER, colour rows bottom-up, AND mask) of one colour."""
    mask_row = align((size + 7) // 8, 4)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + bgra * (size * size) + b"\0" * (mask_row * size)


def ico_file(images):
    """An icon file of (width, height, bit count, image bytes) entries."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    directory, body = b"", b""
    for width, height, bit_count, data in images:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, bit_count, len(data),
                                 offset + len(body))
        body += data
    return head + directory + body


def section_table(data):
    """The sections of a PE file: name (long names resolved), addresses, sizes and raw bytes."""
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    _, count, _, symbols_at, symbol_count, optional_size, _ = struct.unpack_from("<HHIIIHH", data, offset + 4)
    strings_at = symbols_at + 18 * symbol_count
    result = []
    for index in range(count):
        at = offset + 24 + optional_size + 40 * index
        name, virtual_size, rva, raw_size, raw_at = struct.unpack_from("<8sIIII", data, at)
        characteristics = struct.unpack_from("<I", data, at + 36)[0]
        name = name.rstrip(b"\0").decode("ascii")
        if name.startswith("/") and symbols_at:
            start = strings_at + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("ascii")
        result.append({"name": name, "rva": rva, "virtual_size": virtual_size, "raw_size": raw_size,
                       "characteristics": characteristics, "data": data[raw_at:raw_at + raw_size]})
    return result


def header_field(data, name):
    """A field of the PE headers: CheckSum, Subsystem, SizeOfImage, NumberOfSections."""
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    optional = offset + 24
    fields = {"NumberOfSections": (offset + 6, "<H"), "SizeOfImage": (optional + 56, "<I"),
              "CheckSum": (optional + 64, "<I"), "Subsystem": (optional + 68, "<H")}
    at, form = fields[name]
    return struct.unpack_from(form, data, at)[0]


def pe_checksum(data):
    """The PE image checksum of DATA, computed as the loader's CheckSumMappedFile does."""
    checksum_at = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64
    padded = data + b"\0" * (len(data) % 2)
    total = 0
    for i in range(0, len(padded), 2):
        if checksum_at <= i < checksum_at + 4:
            continue
        total += padded[i] | (padded[i + 1] << 8)
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF
