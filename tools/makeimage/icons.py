"""Decoding icon images: a PNG image or the bitmap of an icon file is read to its last pixel, so that a
damaged one, which Windows would show blank, is refused instead."""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Bits per pixel of each PNG colour type, for one sample of the bit depth, and the depths it allows.
PNG_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
PNG_DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}
# The passes of an interlaced PNG: first column, first row, column step, row step.
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
BITMAP_HEADER_SIZES = (40, 52, 56, 108, 124)
BI_RGB, BI_BITFIELDS = 0, 3


class IconError(Exception):
    """What is damaged in an icon image."""


def png_size(data):
    """(width, height) of a PNG image whose chunks, checksums and pixel data are whole."""
    if not data.startswith(PNG_SIGNATURE):
        raise IconError("it has no PNG signature")
    header, compressed, position, ended = None, [], len(PNG_SIGNATURE), False
    while not ended:
        if position + 8 > len(data):
            raise IconError("it is cut short before its end chunk (IEND)")
        length, kind = struct.unpack_from(">I4s", data, position)
        body = data[position + 8:position + 8 + length]
        checksum = data[position + 8 + length:position + 12 + length]
        if len(body) != length or len(checksum) != 4:
            raise IconError(f"its {kind.decode('latin-1')!r} chunk is cut short")
        if zlib.crc32(kind + body) != int.from_bytes(checksum, "big"):
            raise IconError(f"the checksum of its {kind.decode('latin-1')!r} chunk is wrong")
        if header is None and kind != b"IHDR":
            raise IconError("its first chunk is not the image header (IHDR)")
        if kind == b"IHDR":
            header = png_header(body)
        elif kind == b"IDAT":
            compressed.append(body)
        ended = kind == b"IEND"
        position += 12 + length
    if not compressed:
        raise IconError("it has no pixel data (IDAT)")
    width, height, depth, colour, interlace = header
    check_pixel_data(b"".join(compressed), png_data_size(width, height, depth * PNG_CHANNELS[colour], interlace))
    return width, height


def png_header(body):
    if len(body) != 13:
        raise IconError("its image header (IHDR) is not 13 bytes long")
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", body)
    if width == 0 or height == 0:
        raise IconError("its image header gives it no pixels")
    if colour not in PNG_DEPTHS or depth not in PNG_DEPTHS[colour]:
        raise IconError(f"its image header gives colour type {colour} with bit depth {depth}, which PNG has not")
    if compression != 0 or filtering != 0 or interlace not in (0, 1):
        raise IconError("its image header names a compression, filter or interlace method that PNG has not")
    return width, height, depth, colour, interlace


def png_data_size(width, height, bits_per_pixel, interlace):
    """The bytes of the filtered rows that the pixel data inflates to."""
    def rows(columns, count):
        return 0 if columns == 0 or count == 0 else count * (1 + (columns * bits_per_pixel + 7) // 8)

    if not interlace:
        return rows(width, height)
    return sum(rows((width - x + dx - 1) // dx, (height - y + dy - 1) // dy) for x, y, dx, dy in ADAM7)


def check_pixel_data(compressed, expected):
    inflater = zlib.decompressobj()
    try:
        pixels = inflater.decompress(compressed, expected + 1)
    except zlib.error as error:
        raise IconError(f"its pixel data cannot be inflated ({error})") from None
    if len(pixels) < expected:
        raise IconError(f"its pixel data holds {len(pixels)} of the {expected} bytes of its rows")


def bitmap_size(data):
    """(width, height, bits per pixel) of the bitmap of an icon file: header, colour table, colour rows and,
    below 32 bits per pixel, the transparency mask are all there."""
    if len(data) < 40:
        raise IconError("its bitmap header is cut short")
    size, width, height, planes, bits, compression, _, _, _, colours_used = struct.unpack_from("<IiiHHIIiiI", data)
    if size not in BITMAP_HEADER_SIZES or len(data) < size:
        raise IconError("its bitmap header is not one that Windows reads")
    if width <= 0 or height <= 0 or height % 2:
        raise IconError(f"its bitmap header gives {width}x{height} pixels, not an icon's colour rows and mask")
    if planes != 1 or bits not in (1, 4, 8, 16, 24, 32):
        raise IconError(f"its bitmap header gives {planes} planes of {bits} bits per pixel")
    if compression not in (BI_RGB, BI_BITFIELDS) or compression == BI_BITFIELDS and bits not in (16, 32):
        raise IconError(f"its bitmap uses compression {compression}, which icons do not")
    rows = height // 2
    table = 4 * (colours_used or (1 << bits)) if bits <= 8 else (12 if compression == BI_BITFIELDS and size == 40
                                                                  else 0)
    colour_rows = rows * ((width * bits + 31) // 32) * 4
    mask = 0 if bits == 32 else rows * ((width + 31) // 32) * 4
    needed = size + table + colour_rows + mask
    if len(data) < needed:
        raise IconError(f"its bitmap holds {len(data)} of the {needed} bytes of its header, colours and pixels")
    return width, rows, bits
