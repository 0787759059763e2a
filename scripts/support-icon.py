#!/usr/bin/env python3
"""Draws the crash-report helper's icon and writes it as an icon file
(16 x 16 and 32 x 32, 32-bit entries with their masks):
    python3 scripts/support-icon.py src/supporthelper/res/VXDebug.ico
A white sheet with a folded corner and a red stop mark on it."""
import sys

from iconfile import write_icon


def pixel(x, y, size):
    """The colour (r, g, b, a) at the pixel's centre of an icon of the size."""
    s = size / 32.0
    px, py = (x + 0.5) / s, (y + 0.5) / s
    if (px - 20) ** 2 + (py - 21) ** 2 <= 8.5 ** 2:
        if abs(px - 20) <= 1.4 and (15 <= py <= 22.5 or 24.5 <= py <= 27):
            return (255, 255, 255, 255)  # the exclamation mark
        return (200, 40, 40, 255)  # the stop mark
    if not (5 <= px <= 24 and 3 <= py <= 29):
        return (0, 0, 0, 0)
    if px - 18 > py - 3:
        return (0, 0, 0, 0) if px - 18 > py - 3 + 1 else (150, 150, 150, 255)  # the folded corner
    if px < 6 or py > 28 or py < 4:
        return (120, 120, 120, 255)  # the sheet's edge
    return (250, 250, 250, 255)


if __name__ == "__main__":
    write_icon(sys.argv[1], pixel)
