#!/usr/bin/env python3
"""Draws the pack-and-go program's pictures (our own artwork, from simple
shapes) and writes them into src/packandgo/res/:
  - RKPackAndGo.ico, the program's icon (16 x 16 and 32 x 32): a parcel with
    a band and a green arrow into it;
  - tabicons16.png (64 x 16) and tabicons32.png (128 x 32), the strips of the
    main dialog's four tabs: 0 pack (a parcel, arrow in), 1 restore (a parcel,
    arrow out), 2 verify (a green check mark on a page), 3 protocol (a page
    with lines);
  - bitmaps/pack.png, bitmaps/restore.png and bitmaps/verify.png (48 x 48),
    the pictures of the pages' headers.
Run by hand when they are to be drawn again; the build never runs it:
    python3 scripts/packandgo-icons.py src/packandgo/res
"""
import os
import sys

from iconfile import png_bytes, write_icon

CLEAR = (0, 0, 0, 0)
BROWN, BAND, EDGE = (196, 150, 90, 255), (150, 105, 55, 255), (110, 75, 40, 255)
GREEN, BLUE = (40, 150, 60, 255), (40, 100, 200, 255)
PAPER, LINE, GREY = (250, 250, 250, 255), (120, 120, 120, 255), (90, 90, 90, 255)


def parcel(px, py):
    """The parcel in the lower part of the 32-unit square, or None."""
    if not (5 <= px <= 27 and 14 <= py <= 29):
        return None
    if px < 6 or px > 26 or py < 15 or py > 28:
        return EDGE
    if 14.5 <= px <= 17.5:
        return BAND
    return BROWN


def arrow(px, py, down, colour):
    """A vertical arrow over the parcel, pointing down (in) or up (out)."""
    tip, tail = (17, 2) if down else (2, 17)
    top, bottom = min(tip, tail), max(tip, tail)
    if not (top <= py <= bottom):
        return None
    head = abs(py - tip)
    if head <= 6:
        return colour if abs(px - 16) <= head * 0.9 + 0.5 else None
    return colour if abs(px - 16) <= 2 else None


def page(px, py):
    if not (7 <= px <= 25 and 3 <= py <= 29):
        return None
    if px < 8 or px > 24 or py < 4 or py > 28:
        return GREY
    return PAPER


def pack(px, py):
    return arrow(px, py, True, GREEN) or parcel(px, py)


def restore(px, py):
    return arrow(px, py, False, BLUE) or parcel(px, py)


def verify(px, py):
    # The check mark: a short stroke down to (14, 24), a long one up to (27, 9).
    short = 9 <= px <= 14 and abs((py - 24) - (px - 14)) <= 2.2
    long = 14 <= px <= 27 and abs((py - 24) + (px - 14) * 15 / 13) <= 2.5
    if short or long:
        return GREEN
    return page(px, py)


def protocol(px, py):
    shown = page(px, py)
    if shown is PAPER and 11 <= px <= 21 and int(py) in (8, 12, 16, 20, 24):
        return LINE
    return shown


TABS = (pack, restore, verify, protocol)


def sample(draw, x, y, size):
    s = size / 32.0
    return draw((x + 0.5) / s, (y + 0.5) / s) or CLEAR


def strip(size):
    return [[sample(TABS[x // size], x % size, y, size) for x in range(size * len(TABS))] for y in range(size)]


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "src/packandgo/res"
    write_icon(os.path.join(folder, "RKPackAndGo.ico"), lambda x, y, size: sample(pack, x, y, size))
    for size in (16, 32):
        with open(os.path.join(folder, "tabicons%d.png" % size), "wb") as f:
            f.write(png_bytes(strip(size)))
    os.makedirs(os.path.join(folder, "bitmaps"), exist_ok=True)
    for name, draw in (("pack", pack), ("restore", restore), ("verify", verify)):
        with open(os.path.join(folder, "bitmaps", name + ".png"), "wb") as f:
            f.write(png_bytes([[sample(draw, x, y, 48) for x in range(48)] for y in range(48)]))
