#!/usr/bin/env python3
"""Draws the desktop program's icon and writes it as an icon file
(16 x 16 and 32 x 32, 32-bit entries with their masks):
    python3 scripts/program-icon.py src/app/res/ORVIDA5.ico
A picture in a white frame: a sky with a sun over two hills."""
import sys

from iconfile import write_icon


def pixel(x, y, size):
    """The colour (r, g, b, a) at the pixel's centre of an icon of the size."""
    s = size / 32.0
    px, py = (x + 0.5) / s, (y + 0.5) / s
    if not (2 <= px <= 30 and 5 <= py <= 27):
        return (0, 0, 0, 0)
    if not (4 <= px <= 28 and 7 <= py <= 25):
        return (245, 245, 245, 255)  # the frame
    if (px - 21) ** 2 + (py - 12) ** 2 <= 2.6 ** 2:
        return (250, 200, 40, 255)  # the sun
    far = 25 - 9 * max(0.0, 1 - abs(px - 11) / 9)
    near = 25 - 6 * max(0.0, 1 - abs(px - 22) / 8)
    if py >= near:
        return (40, 130, 60, 255)
    if py >= far:
        return (70, 160, 80, 255)
    return (90, 160, 230, 255)  # the sky


if __name__ == "__main__":
    write_icon(sys.argv[1], pixel)
