"""Writes an icon file (16 x 16 and 32 x 32, 32-bit entries with their masks)
from a drawing function pixel(x, y, size) -> (r, g, b, a), and PNG pictures
from rows of (r, g, b, a); the program icon and strip scripts draw through it."""
import struct
import zlib


def png_bytes(rows):
    """A PNG picture (8-bit RGBA, no interlace) of the rows of (r, g, b, a) pixels."""
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def entry(pixel, size):
    """A BMP entry: its header, its colour rows bottom up, its AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows, mask = b"", b""
    stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        bits = 0
        line = b""
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            line += bytes((b, g, r, a))
            if a == 0:
                bits |= 1 << (size - 1 - x)
        rows += line
        mask += (bits << (stride * 8 - size)).to_bytes(stride, "big")
    return header + rows + mask


def write_icon(path, pixel, sizes=(16, 32)):
    entries = [entry(pixel, size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, entries):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(entries))
