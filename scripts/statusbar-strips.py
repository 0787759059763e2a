#!/usr/bin/env python3
"""Writes the icon strips of the image window's status bar as C++ data
(dll/gui/VXPIPWndStatusBarStrips.cpp): two PNG pictures with alpha, 16 pixels
high, cut into 16 x 16 cells.

  - 12021, 320 x 16: 0 gear, 1 jar, 2 picture, 3 floppy disk, 4 drive,
    5 folders with an arrow, 6 window frame; cells 7 to 19 stay empty.
  - 12020, 128 x 16: eight spinner frames, a ring of eight dots with one
    bright dot that moves a step clockwise per frame.

The pictures are drawn here from simple shapes (our own artwork). Run by
hand when they are to be drawn again; the build never runs it:
    scripts/statusbar-strips.py > dll/gui/VXPIPWndStatusBarStrips.cpp
With --png FOLDER it writes the two pictures as files to look at instead.
"""
import math
import os
import sys

from iconfile import png_bytes

CELL = 16


class Strip:
    def __init__(self, cells):
        self.width = cells * CELL
        self.pixels = [[(0, 0, 0, 0)] * self.width for _ in range(CELL)]

    def put(self, cell, x, y, rgba):
        if 0 <= x < CELL and 0 <= y < CELL:
            self.pixels[y][cell * CELL + x] = rgba

    def box(self, cell, x0, y0, x1, y1, rgba):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(cell, x, y, rgba)

    def frame(self, cell, x0, y0, x1, y1, rgba):
        for x in range(x0, x1 + 1):
            self.put(cell, x, y0, rgba)
            self.put(cell, x, y1, rgba)
        for y in range(y0, y1 + 1):
            self.put(cell, x0, y, rgba)
            self.put(cell, x1, y, rgba)

    def disc(self, cell, cx, cy, r, rgba):
        for y in range(CELL):
            for x in range(CELL):
                if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                    self.put(cell, x, y, rgba)

    def png(self):
        return png_bytes(self.pixels)


LIGHT = (220, 220, 220, 255)
MID = (160, 160, 160, 255)
DARK = (90, 90, 90, 255)
AMBER = (240, 176, 48, 255)
BLUE = (80, 140, 220, 255)
GREEN = (90, 170, 90, 255)
SKY = (150, 200, 240, 255)
HOLE = (0, 0, 0, 0)


def gear(s, c):
    s.disc(c, 8, 8, 5.5, LIGHT)
    for k in range(8):
        a = k * math.pi / 4
        x, y = 8 + 6 * math.cos(a), 8 + 6 * math.sin(a)
        s.box(c, int(x - 0.5), int(y - 0.5), int(x + 0.5), int(y + 0.5), LIGHT)
    s.disc(c, 8, 8, 2.2, HOLE)


def jar(s, c):
    s.box(c, 5, 1, 10, 2, DARK)
    s.box(c, 4, 3, 11, 14, MID)
    s.box(c, 5, 6, 10, 13, AMBER)
    s.frame(c, 4, 3, 11, 14, DARK)


def picture(s, c):
    s.box(c, 1, 3, 14, 12, SKY)
    for x in range(2, 14):
        top = 11 - min(abs(x - 5), abs(x - 10) + 1) if x < 12 else 9
        s.box(c, x, max(top, 6), x, 11, GREEN)
    s.disc(c, 11, 6, 1.6, AMBER)
    s.frame(c, 1, 3, 14, 12, LIGHT)


def floppy(s, c):
    s.box(c, 2, 2, 13, 13, BLUE)
    s.put(c, 13, 2, HOLE)
    s.box(c, 5, 2, 10, 6, LIGHT)
    s.box(c, 8, 3, 9, 5, DARK)
    s.box(c, 4, 9, 11, 13, LIGHT)


def drive(s, c):
    s.box(c, 1, 5, 14, 11, MID)
    s.frame(c, 1, 5, 14, 11, DARK)
    s.box(c, 3, 8, 8, 8, DARK)
    s.box(c, 11, 8, 12, 8, GREEN)


def folders(s, c):
    for dx, dy, colour in ((0, 0, MID), (3, 3, AMBER)):
        s.box(c, 1 + dx, 2 + dy, 5 + dx, 3 + dy, colour)
        s.box(c, 1 + dx, 3 + dy, 11 + dx, 10 + dy, colour)
        s.frame(c, 1 + dx, 3 + dy, 11 + dx, 10 + dy, DARK)
    for x in range(7, 13):
        s.put(c, x, 10, LIGHT)
    s.box(c, 11, 9, 11, 11, LIGHT)
    s.box(c, 12, 10, 12, 10, LIGHT)


def window_frame(s, c):
    s.frame(c, 1, 2, 14, 13, LIGHT)
    s.box(c, 1, 2, 14, 4, BLUE)
    s.box(c, 12, 3, 13, 3, LIGHT)


def icons():
    s = Strip(20)
    for cell, draw in enumerate((gear, jar, picture, floppy, drive, folders, window_frame)):
        draw(s, cell)
    return s


def spinner():
    s = Strip(8)
    for frame in range(8):
        for dot in range(8):
            a = -math.pi / 2 + dot * math.pi / 4
            bright = dot == frame
            s.disc(frame, 8 + 5.5 * math.cos(a), 8 + 5.5 * math.sin(a), 1.8 if bright else 1.3,
                   (255, 255, 255, 255) if bright else (150, 150, 150, 200))
    return s


def cpp(strips):
    out = ["// The image window's status-bar icon strips as PNG pictures, registered as",
           "// resources of the library when it loads. Written by scripts/statusbar-strips.py;",
           "// do not edit.",
           "#include <vector>",
           "",
           "#include \"gui/GuiModule.h\"",
           "#include \"win32/Resource.h\"",
           "",
           "namespace {",
           ""]
    for name, strip in strips:
        data = strip.png()
        out.append("const BYTE kStatusBarStrips%s[] = {" % name)
        for i in range(0, len(data), 16):
            out.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
        out.append("};")
        out.append("")
    out += ["struct StatusBarStripsAtLoad {",
            "  StatusBarStripsAtLoad() {"]
    for name, _ in strips:
        out.append("    plat::RegisterResource(RKGuiModule(), %s, RT_RCDATA," % ("12021" if name == "Icons" else "12020"))
        out.append("                           std::vector<BYTE>(std::begin(kStatusBarStrips%s), std::end(kStatusBarStrips%s)));"
                   % (name, name))
    out += ["  }",
            "};",
            "const StatusBarStripsAtLoad kStatusBarStripsRegistered;",
            "",
            "}  // namespace",
            ""]
    return "\n".join(out)


def main():
    strips = [("Icons", icons()), ("Spinner", spinner())]
    if len(sys.argv) == 3 and sys.argv[1] == "--png":
        for name, strip in strips:
            with open(os.path.join(sys.argv[2], "StatusBar%s.png" % name), "wb") as f:
                f.write(strip.png())
        return
    sys.stdout.write(cpp(strips))


if __name__ == "__main__":
    main()
