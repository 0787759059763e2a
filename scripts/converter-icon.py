#!/usr/bin/env python3
"""Draws the database converter's program icon and writes it as an icon file
(16 x 16 and 32 x 32, 32-bit entries with their masks) and, when a second
path is given, the same picture at 48 x 48 as the PNG of the dialog's header:
    python3 scripts/converter-icon.py src/dbconverter/res/RKDBConverter.ico \
        src/dbconverter/res/bitmaps/RKDBConverter.png
Two database drums, the old one grey and the new one blue, with an arrow
from the old to the new."""
import sys

from iconfile import png_bytes, write_icon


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


if __name__ == "__main__":
    write_icon(sys.argv[1], pixel)
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as f:
            f.write(png_bytes([[pixel(x, y, 48) for x in range(48)] for y in range(48)]))
