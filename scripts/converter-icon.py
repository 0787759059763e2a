#!/usr/bin/env python3
"""Draws the database converter's program icon and writes it as an icon file
(16 x 16 and 32 x 32, 32-bit entries with their masks):
    python3 scripts/converter-icon.py src/dbconverter/res/RKDBConverter.ico
Two database drums, the old one grey and the new one blue, with an arrow
from the old to the new."""
import struct
import sys


def drum(px, py, cx, top, bottom, rx, ry):
    """Whether the point lies in a drum (a cylinder seen from the front), and its shade."""
    if abs(px - cx) > rx:
        return None
    dx = (px - cx) / rx
    edge = ry * (1 - dx * dx) ** 0.5
    if py < top - edge or py > bottom + edge:
        return None
    if py <= top + edge:
        return 1.15  # its lid
    for band in (top + (bottom - top) / 3, top + 2 * (bottom - top) / 3):
        if abs(py - (band + edge)) < 0.6:
            return 0.7  # the rings
    return 1.0 - 0.35 * abs(dx)


def pixel(x, y, size):
    """The colour (r, g, b, a) at the pixel's centre of an icon of the size."""
    s = size / 32.0
    px, py = (x + 0.5) / s, (y + 0.5) / s
    # The arrow: from the old drum (left, behind) to the new one (right, front).
    if 13 <= px <= 22 and 4.5 <= py <= 7.5:
        return (230, 120, 20, 255)
    if 22 <= px <= 27 and abs(py - 6) <= (27 - px) * 0.8:
        return (230, 120, 20, 255)
    for cx, top, bottom, colour in ((19.5, 14, 27, (40, 100, 200)), (9.5, 8, 21, (150, 150, 150))):
        shade = drum(px, py, cx, top, bottom, 7.5, 2.5)
        if shade is not None:
            return tuple(min(255, int(c * shade)) for c in colour) + (255,)
    return (0, 0, 0, 0)


def entry(size):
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


def main(path):
    sizes = (16, 32)
    entries = [entry(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, entries):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(entries))


if __name__ == "__main__":
    main(sys.argv[1])
