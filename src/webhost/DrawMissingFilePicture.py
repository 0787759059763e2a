#!/usr/bin/env python3
"""Draws the picture the web services send for a file without an image:
a 256 x 256 PNG of a grey page with a folded corner and a red cross,
on a transparent ground. Usage: DrawMissingFilePicture.py OUTPUT.png"""
import struct
import sys
import zlib

SIZE = 256
PAGE = (200, 200, 200, 255)
EDGE = (110, 110, 110, 255)
CROSS = (200, 40, 40, 255)
CLEAR = (0, 0, 0, 0)
LEFT, RIGHT, TOP, BOTTOM, FOLD = 56, 200, 24, 232, 48


def pixel(x, y):
    if not (LEFT <= x <= RIGHT and TOP <= y <= BOTTOM):
        return CLEAR
    # The folded corner cuts the page's top right.
    beyond = (x - (RIGHT - FOLD)) - (y - TOP)
    if beyond > 0:
        return CLEAR
    if beyond > -3 or (x >= RIGHT - FOLD and y <= TOP + FOLD and (x >= RIGHT - FOLD and x <= RIGHT - FOLD + 2 or
                                                                    y >= TOP + FOLD - 2)):
        return EDGE
    if x - LEFT < 3 or RIGHT - x < 3 or y - TOP < 3 or BOTTOM - y < 3:
        return EDGE
    cx, cy = x - 128, y - 140
    if -48 <= cx <= 48 and -48 <= cy <= 48 and (abs(cx - cy) < 9 or abs(cx + cy) < 9):
        return CROSS
    return PAGE


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
