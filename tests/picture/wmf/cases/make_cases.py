#!/usr/bin/env python3
"""Writes the whole-picture cases of the WMF player: <case>.wmf and its expected <case>.png.

    python3 make_cases.py            # rewrites every case and, with libwmf's wmf2gd, its PNG
    python3 make_cases.py --no-png   # rewrites the metafiles only

The metafiles are built record by record here (standard-library Python), byte for byte the same
at every run. The expected pictures are libwmf's renderings (wmf2gd, laid on white), made once and
looked at by eye before they are committed; the test compares the player with them and needs no
libwmf itself. Every case is a placeable metafile at 96 units an inch, so one unit is one pixel
and the picture has the size of its box.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

SET_BK_MODE = 0x0102
SET_POLY_FILL_MODE = 0x0106
SAVE_DC = 0x001E
RESTORE_DC = 0x0127
SELECT_OBJECT = 0x012D
DELETE_OBJECT = 0x01F0
SET_BK_COLOR = 0x0201
SET_WINDOW_ORG = 0x020B
SET_WINDOW_EXT = 0x020C
LINE_TO = 0x0213
MOVE_TO = 0x0214
CREATE_PEN = 0x02FA
CREATE_BRUSH = 0x02FC
POLYGON = 0x0324
POLYLINE = 0x0325
EXCLUDE_CLIP_RECT = 0x0415
INTERSECT_CLIP_RECT = 0x0416
ELLIPSE = 0x0418
RECTANGLE = 0x041B
POLY_POLYGON = 0x0538
ROUND_RECT = 0x061C
PIE = 0x081A
CHORD = 0x0830
STRETCH_DIB = 0x0F43

SRCCOPY = 0x00CC0020


def rgb(r, g, b):
    return [r | g << 8, b]


class Metafile:
    def __init__(self):
        self.records = b""
        self.objects = 0
        self.largest = 3  # the largest record in words, which the header names

    def record(self, function, words, tail=b""):
        params = b"".join(struct.pack("<H", w & 0xFFFF) for w in words) + tail
        if len(params) % 2:
            params += b"\0"
        words = 3 + len(params) // 2
        self.largest = max(self.largest, words)
        self.records += struct.pack("<IH", words, function) + params
        return self

    # Objects take the lowest free slot; these cases never delete one they still use.
    def pen(self, style, width, colour):
        self.objects += 1
        return self.record(CREATE_PEN, [style, width, 0] + colour)

    def brush(self, style, colour, hatch=0):
        self.objects += 1
        return self.record(CREATE_BRUSH, [style] + colour + [hatch])

    def select(self, index):
        return self.record(SELECT_OBJECT, [index])

    def box(self, function, left, top, right, bottom, *extra):
        # Parameters are stored last argument first.
        return self.record(function, list(reversed(extra)) + [bottom, right, top, left])

    def points(self, function, pts):
        return self.record(function, [len(pts)] + [v for p in pts for v in p])

    # A light gray ground over the whole box, drawn first with its own pen and brush (slots 0
    # and 1, deleted again; the header declares two slots more than the helpers counted). libwmf frames its rendering by the drawing's extent, so every case
    # covers its whole box.
    def ground(self, width, height):
        self.record(CREATE_PEN, [5, 0, 0, 0, 0]).record(CREATE_BRUSH, [0] + rgb(235, 235, 235) + [0])
        self.select(0).select(1).box(RECTANGLE, 0, 0, width, height)
        return self.record(DELETE_OBJECT, [0]).record(DELETE_OBJECT, [1])

    def placeable(self, width, height):
        body = self.records + struct.pack("<IH", 3, 0)
        header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(body) // 2, self.objects + 2, self.largest, 0)
        key = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0)
        checksum = 0
        for i in range(0, 20, 2):
            checksum ^= struct.unpack_from("<H", key, i)[0]
        return key + struct.pack("<H", checksum) + header + body


def shapes():
    m = Metafile().ground(200, 200)
    m.pen(0, 3, rgb(0, 0, 0)).select(0)
    m.brush(0, rgb(255, 0, 0)).select(1)
    m.box(RECTANGLE, 10, 10, 90, 60)
    # Ellipses are outlined only: libwmf's rendering leaves them unfilled whatever the brush.
    m.brush(1, rgb(0, 0, 0)).select(2)
    m.box(ELLIPSE, 110, 10, 190, 70)
    m.brush(0, rgb(0, 0, 255)).select(3)
    m.box(ROUND_RECT, 10, 80, 90, 140, 30, 30)
    m.brush(0, rgb(255, 200, 0)).select(4)
    m.points(POLYGON, [(150, 80), (190, 140), (110, 140)])
    m.pen(0, 5, rgb(128, 0, 128)).select(5)
    m.points(POLYLINE, [(10, 150), (60, 190), (110, 150), (160, 190), (190, 150)])
    return m.placeable(200, 200)


def window_mapping():
    # A logical window of 1000 x 600 from (-500, -300) drawn into 250 x 150 pixels.
    m = Metafile()
    m.record(SET_WINDOW_ORG, [-300, -500]).record(SET_WINDOW_EXT, [600, 1000])
    m.record(CREATE_PEN, [5, 0, 0, 0, 0]).record(CREATE_BRUSH, [0] + rgb(235, 235, 235) + [0])
    m.select(0).select(1).box(RECTANGLE, -500, -300, 500, 300)
    m.record(DELETE_OBJECT, [0]).record(DELETE_OBJECT, [1])
    m.pen(0, 8, rgb(0, 0, 0)).select(0)
    m.brush(0, rgb(0, 128, 255)).select(1)
    m.box(RECTANGLE, -450, -250, 0, 0)
    m.brush(1, rgb(0, 0, 0)).select(2)
    m.box(ELLIPSE, 50, 20, 450, 280)
    m.record(MOVE_TO, [-280, -480]).record(LINE_TO, [280, 480])
    return m.placeable(250, 150)


def polypolygon():
    # Two overlapping squares as one polypolygon in alternate mode: the overlap stays empty.
    m = Metafile().ground(120, 120)
    m.pen(0, 1, rgb(0, 0, 0)).select(0)
    m.brush(0, rgb(0, 0, 160)).select(1)
    m.record(SET_POLY_FILL_MODE, [1])
    a = [(10, 10), (90, 10), (90, 90), (10, 90)]
    b = [(40, 40), (110, 40), (110, 110), (40, 110)]
    m.record(POLY_POLYGON, [2, 4, 4] + [v for p in a + b for v in p])
    return m.placeable(120, 120)


def clipping():
    m = Metafile().ground(160, 120)
    m.pen(5, 0, rgb(0, 0, 0)).select(0)
    m.brush(0, rgb(0, 150, 0)).select(1)
    m.record(SAVE_DC, [])
    m.box(INTERSECT_CLIP_RECT, 20, 20, 140, 100)
    m.box(EXCLUDE_CLIP_RECT, 60, 40, 100, 80)
    m.box(RECTANGLE, 0, 0, 160, 120)
    m.record(RESTORE_DC, [0xFFFF])
    m.brush(0, rgb(255, 0, 0)).select(2)
    m.box(RECTANGLE, 120, 90, 160, 120)
    return m.placeable(160, 120)


def bitmap():
    # A 64 x 48 bottom-up 24-bit DIB (quarters red, green, blue, yellow) drawn at its own size:
    # libwmf smooths stretched bitmaps, which a metafile player does not.
    width, height = 64, 48
    colours = {(0, 0): (255, 0, 0), (1, 0): (0, 200, 0), (0, 1): (0, 0, 255), (1, 1): (255, 220, 0)}
    rows = b""
    for row in range(height):  # bottom row first
        top_half = row >= height // 2
        rows += b"".join(bytes(reversed(colours[(x * 2 // width, 0 if top_half else 1)])) for x in range(width))
    dib = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0) + rows
    m = Metafile().ground(100, 80)
    words = [SRCCOPY & 0xFFFF, SRCCOPY >> 16, 0, height, width, 0, 0, height, width, 16, 18]
    m.record(STRETCH_DIB, words, dib)
    return m.placeable(100, 80)


def opaque_hatches():
    m = Metafile().ground(250, 100)
    m.pen(5, 0, rgb(0, 0, 0)).select(0)
    m.record(SET_BK_MODE, [2]).record(SET_BK_COLOR, rgb(255, 255, 160))
    # Horizontal, vertical, cross and diagonal cross: libwmf swaps the two single diagonals.
    for i, hatch in enumerate((0, 1, 4, 5)):
        m.brush(2, rgb(0, 0, 200), hatch).select(1 + i)
        m.box(RECTANGLE, 10 + 60 * i, 10, 60 + 60 * i, 90)
    return m.placeable(250, 100)


CASES = {
    "shapes": shapes,
    "window-mapping": window_mapping,
    "polypolygon": polypolygon,
    "clipping": clipping,
    "bitmap": bitmap,
    "opaque-hatches": opaque_hatches,
}


def expected_png(wmf_path, png_path, width, height):
    """libwmf's rendering at width x height, laid on white (ImageMagick flattens it)."""
    with tempfile.TemporaryDirectory() as work:
        raw = os.path.join(work, "raw.png")
        run(["wmf2gd", "-t", "png", "--maxwidth=%d" % width, "--maxheight=%d" % height, "--maxsize",
             "-o", raw, wmf_path])
        run(["convert", raw, "-background", "white", "-flatten", "-strip", "-define",
             "png:exclude-chunks=date,time", "PNG24:" + png_path])


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("%s failed:\n%s" % (command[0], done.stderr))


def main():
    with_png = "--no-png" not in sys.argv[1:]
    if with_png and not (shutil.which("wmf2gd") and shutil.which("convert")):
        sys.exit("wmf2gd (libwmf-bin) and convert (imagemagick) are needed for the PNGs; use --no-png")
    for name, build in CASES.items():
        data = build()
        wmf_path = os.path.join(HERE, name + ".wmf")
        with open(wmf_path, "wb") as out:
            out.write(data)
        if with_png:
            width, height = struct.unpack_from("<hh", data, 10)
            expected_png(wmf_path, os.path.join(HERE, name + ".png"), width, height)
        print(name)


if __name__ == "__main__":
    main()
