#!/usr/bin/env python3
"""Draws the example files of Samples/ (standard library only).

sunset.bmp        24-bit bitmap: a sunset over the sea
balloons.gif      palette picture: balloons in a blue sky over a meadow
smiley.ico        icon with a 16 x 16 and a 48 x 48 image, 32 bits with alpha
lake.png          RGB picture: mountains mirrored in a lake
three_pages.tif   three pages (Deflate), each a different colour with a large page number
house.wmf         placeable Windows metafile: a house, a tree, the sun and a caption
flower.nef        camera raw: a flower as an uncompressed 16-bit RGGB mosaic in a Nikon-style
                  TIFF, with its white balance (all levels 1) in a Nikon maker note

Run from the resources folder: python3 tools/make_samples.py
The output is the same at every run, so the committed files only change with this script.
"""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Samples")


# ---------------------------------------------------------------- drawing helpers

def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def gradient(stops, t):
    """Colour at t (0..1) along [(position, colour), ...]."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0))
    return stops[-1][1]


def coverage(distance_inside):
    """Soft edge one pixel wide: 1 well inside, 0 outside."""
    return max(0.0, min(1.0, distance_inside + 0.5))


def circle_cover(x, y, cx, cy, r):
    return coverage(r - math.hypot(x - cx, y - cy))


def new_canvas(w, h, fn):
    return [[fn(x + 0.5, y + 0.5) for x in range(w)] for y in range(h)]


def paint(canvas, colour, cover_fn):
    for y, row in enumerate(canvas):
        for x, px in enumerate(row):
            c = cover_fn(x + 0.5, y + 0.5)
            if c > 0:
                row[x] = mix(px, colour, c)


def to_bytes(canvas):
    return [bytes(clamp(v) for px in row for v in px) for row in canvas]


# 5 x 7 digits for the page numbers.
DIGITS = {
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
}


def digit_cover(digit, left, top, cell):
    art = DIGITS[digit]

    def cover(x, y):
        col = math.floor((x - left) / cell)
        row = math.floor((y - top) / cell)
        if 0 <= row < 7 and 0 <= col < 5 and art[row][col] == "#":
            return 1.0
        return 0.0

    return cover


# ---------------------------------------------------------------- scenes

def sunset(w, h):
    horizon = h * 0.62
    sun = (w * 0.68, horizon - h * 0.04, h * 0.16)
    sky = [(0.0, (28, 30, 88)), (0.45, (140, 62, 120)), (0.8, (240, 120, 70)), (1.0, (255, 190, 90))]
    sea = [(0.0, (200, 100, 70)), (0.3, (90, 50, 90)), (1.0, (20, 22, 60))]

    def base(x, y):
        if y < horizon:
            c = gradient(sky, y / horizon)
            glow = max(0.0, 1.0 - math.hypot(x - sun[0], y - sun[1]) / (h * 0.55))
            return mix(c, (255, 210, 120), glow * glow * 0.8)
        t = (y - horizon) / (h - horizon)
        c = gradient(sea, t)
        # The sun's path on the water: broken bright streaks.
        spread = sun[2] * (0.6 + 1.6 * t)
        if abs(x - sun[0]) < spread and int(y) % 4 < 2:
            fade = 1.0 - abs(x - sun[0]) / spread
            c = mix(c, (255, 200, 110), fade * (1.0 - t * 0.7))
        return c

    canvas = new_canvas(w, h, base)
    paint(canvas, (255, 226, 130),
          lambda x, y: circle_cover(x, y, sun[0], sun[1], sun[2]) * (1.0 if y < horizon else 0.0))
    # A dark headland on the left.
    paint(canvas, (30, 18, 40),
          lambda x, y: coverage(y - (horizon - h * 0.22 * max(0.0, math.cos(x / w * 2.6)) - h * 0.02
                                     * math.sin(x / 7.0))) if x < w * 0.6 and y <= horizon + 1 else 0.0)
    return canvas


def balloons(w, h):
    """Flat colours with a palette; returns (palette, index rows)."""
    palette = []

    def colour(rgb):
        if rgb not in palette:
            palette.append(rgb)
        return palette.index(rgb)

    sky_bands = [colour((100 + 8 * i, 160 + 7 * i, 235 + 2 * i)) for i in range(10)]
    white, cloud_shade = colour((255, 255, 255)), colour((228, 236, 248))
    grass, grass_dark = colour((88, 170, 70)), colour((60, 135, 55))
    string = colour((70, 70, 70))
    balloon_colours = [((230, 50, 60), (255, 140, 140)), ((250, 200, 40), (255, 240, 150)),
                       ((60, 120, 220), (150, 190, 255)), ((150, 70, 190), (210, 160, 240)),
                       ((250, 130, 30), (255, 200, 130))]
    balloon_idx = [(colour(a), colour(b)) for a, b in balloon_colours]
    ground = h * 0.8
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            band = min(9, int(y / ground * 10))
            row.append(sky_bands[band] if y < ground else grass)
        rows.append(row)

    def put(fn, index):
        for y in range(h):
            for x in range(w):
                if fn(x + 0.5, y + 0.5):
                    rows[y][x] = index

    # Clouds.
    for cx, cy, s in ((w * 0.2, h * 0.2, 1.0), (w * 0.75, h * 0.12, 0.8)):
        for dx, dy, r in ((-14, 4, 10), (0, 0, 14), (14, 4, 10), (26, 7, 7)):
            put(lambda x, y, c=(cx + dx * s, cy + dy * s, r * s): math.hypot(x - c[0], y - c[1]) < c[2],
                white)
        put(lambda x, y: abs(y - (cy + 12 * s)) < 1.5 * s and cx - 22 * s < x < cx + 32 * s, cloud_shade)
    # Meadow with a darker hill.
    put(lambda x, y: y >= ground and y > ground + 10 - 8 * math.sin(x / w * math.pi), grass_dark)
    # Balloons: strings first, then the bodies with a highlight.
    spots = ((0.18, 0.45, 17), (0.36, 0.36, 20), (0.55, 0.5, 16), (0.72, 0.33, 19), (0.88, 0.52, 14))
    for (fx, fy, r), (body, shine) in zip(spots, balloon_idx):
        cx, cy = w * fx, h * fy
        knot = cy + r * 1.2
        put(lambda x, y: abs(x - (cx + 3 * math.sin((y - knot) / 8.0))) < 0.7 and knot < y < ground + 4, string)
        put(lambda x, y: ((x - cx) / r) ** 2 + ((y - cy) / (r * 1.2)) ** 2 < 1.0, body)
        put(lambda x, y: abs(x - cx) < 3 - (y - knot) * 0.9 and knot - 1 < y < knot + 3, body)
        put(lambda x, y: math.hypot(x - (cx - r * 0.35), y - (cy - r * 0.45)) < r * 0.22, shine)
    return palette, rows


def smiley(size):
    """RGBA rows of a smiling face on a transparent ground."""
    c = size / 2.0
    r = size * 0.46
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            d = math.hypot(px - c, py - c)
            a = coverage((r - d) * size / 48.0 * 1.5)
            face = mix((255, 225, 60), (235, 160, 20), (d / r) ** 2)
            rgb = mix((120, 70, 0), face, coverage((r - d) - size / 24.0))  # dark rim
            # Eyes.
            for ex in (c - r * 0.35, c + r * 0.35):
                if ((px - ex) / (r * 0.11)) ** 2 + ((py - (c - r * 0.22)) / (r * 0.2)) ** 2 < 1.0:
                    rgb = (60, 40, 10)
            # Smile: a band of a circle below the eyes.
            m = math.hypot(px - c, py - (c - r * 0.05))
            if abs(m - r * 0.55) < r * 0.08 and py > c + r * 0.12:
                rgb = (150, 40, 20)
            row.append((clamp(rgb[0]), clamp(rgb[1]), clamp(rgb[2]), clamp(a * 255)))
        rows.append(row)
    return rows


def lake(w, h):
    shore = h * 0.58
    sky = [(0.0, (70, 130, 210)), (1.0, (190, 220, 245))]
    peaks = [(0.0, 0.42), (0.14, 0.25), (0.28, 0.38), (0.45, 0.12), (0.62, 0.34), (0.78, 0.2),
             (0.92, 0.36), (1.0, 0.3)]

    def ridge(x):
        t = x / w
        for (x0, y0), (x1, y1) in zip(peaks, peaks[1:]):
            if t <= x1:
                return h * (y0 + (y1 - y0) * (t - x0) / (x1 - x0))
        return h * peaks[-1][1]

    def land(x, y):
        """Colour of the scene above the shore at (x, y)."""
        top = ridge(x)
        if y < top:
            c = gradient(sky, y / shore)
            sun = max(0.0, 1.0 - math.hypot(x - w * 0.22, y - h * 0.14) / (h * 0.09))
            return mix(c, (255, 250, 220), min(1.0, sun * 3.0))
        depth = (y - top) / max(1.0, shore - top)
        snow = depth < 0.22 and (y - top) < h * 0.07
        rock = mix((110, 110, 130), (60, 90, 70), depth)
        shade = 0.85 if int(x * 7 / w) % 2 else 1.0
        c = (235, 240, 250) if snow else tuple(v * shade for v in rock)
        # Pine-green foot of the mountains.
        if y > shore - h * 0.06:
            c = mix(c, (40, 90, 50), 0.85)
        return c

    def base(x, y):
        if y < shore:
            return land(x, y)
        mirrored = shore - (y - shore) * 1.1
        c = land(x + 2 * math.sin(y / 3.0), max(0.5, mirrored))
        depth = (y - shore) / (h - shore)
        return mix(c, (30, 70, 120), 0.35 + 0.4 * depth)

    return new_canvas(w, h, base)


def flower(w, h):
    cx, cy = w * 0.5, h * 0.42
    canvas = new_canvas(w, h, lambda x, y: mix((150, 205, 120), (40, 110, 60), y / h))
    # Blurred leaves in the background.
    for lx, ly, r, rgb in ((0.15, 0.3, 30, (110, 175, 90)), (0.85, 0.7, 36, (70, 140, 70)),
                           (0.8, 0.15, 22, (170, 215, 130))):
        paint(canvas, rgb, lambda x, y, c=(w * lx, h * ly, r): 0.6 * coverage((c[2] - math.hypot(x - c[0], y - c[1])) / 6))
    # Stem.
    paint(canvas, (50, 120, 40),
          lambda x, y: coverage(2.5 - abs(x - (cx + 6 * math.sin((y - cy) / 25.0)))) if y > cy else 0.0)
    # Petals: ellipses round the middle, darker at their roots.
    for i in range(8):
        a = i * math.pi / 4 + 0.2
        px, py = cx + math.cos(a) * 26, cy + math.sin(a) * 26
        ca, sa = math.cos(a), math.sin(a)

        def petal(x, y, px=px, py=py, ca=ca, sa=sa):
            u = ((x - px) * ca + (y - py) * sa) / 24.0
            v = (-(x - px) * sa + (y - py) * ca) / 12.0
            return coverage((1.0 - math.hypot(u, v)) * 10.0)

        paint(canvas, (235, 70, 120), petal)
    paint(canvas, (255, 150, 180), lambda x, y: 0.5 * coverage(30 - math.hypot(x - cx, y - cy)) * coverage(math.hypot(x - cx, y - cy) - 14))
    paint(canvas, (250, 200, 40), lambda x, y: circle_cover(x, y, cx, cy, 13))
    paint(canvas, (200, 120, 20), lambda x, y: circle_cover(x, y, cx + 3, cy + 3, 5))
    return canvas


def page(w, h, number, stops, shape_colour):
    canvas = new_canvas(w, h, lambda x, y: gradient(stops, (x + y) / (w + h)))
    # A ring of dots round the number.
    for i in range(12):
        a = i * math.pi / 6
        cx, cy = w / 2 + math.cos(a) * w * 0.38, h / 2 + math.sin(a) * h * 0.38
        paint(canvas, shape_colour, lambda x, y, cx=cx, cy=cy: circle_cover(x, y, cx, cy, h * 0.05))
    cell = h // 12
    left, top = (w - 5 * cell) / 2, (h - 7 * cell) / 2
    paint(canvas, (0, 0, 0), lambda x, y: 0.35 * digit_cover(number, left + 3, top + 3, cell)(x, y))
    paint(canvas, (255, 255, 255), digit_cover(number, left, top, cell))
    return canvas


# ---------------------------------------------------------------- file writers

def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    print(f"{name}: {len(data)} bytes")


def bmp(canvas):
    h, w = len(canvas), len(canvas[0])
    stride = (w * 3 + 3) & ~3
    pixels = b"".join(bytes(clamp(v) for px in row for v in reversed(px)).ljust(stride, b"\0")
                      for row in reversed(canvas))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    w = b""
    for k in indices:
        wk = w + bytes([k])
        if wk in table:
            w = wk
            continue
        emit(table[w], size)
        table[wk] = next_code
        next_code += 1
        if next_code > (1 << size) and size < 12:
            size += 1
        if next_code == 4096:
            emit(clear, size)
            table, next_code, size = reset()
        w = bytes([k])
    emit(table[w], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(palette, rows):
    h, w = len(rows), len(rows[0])
    depth = max(1, (len(palette) - 1).bit_length())
    colours = palette + [(0, 0, 0)] * ((1 << depth) - len(palette))
    data = lzw([i for row in rows for i in row], max(2, depth))
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | 0x70 | (depth - 1), 0, 0)
            + bytes(v for c in colours for v in c)
            + b"," + struct.pack("<HHHHB", 0, 0, w, h, 0) + bytes([max(2, depth)]) + blocks + b"\0;")


def ico(images):
    entries, payloads = [], []
    offset = 6 + 16 * len(images)
    for rows in images:
        size = len(rows)
        xor = b"".join(bytes(v for r, g, b, a in row for v in (b, g, r, a)) for row in reversed(rows))
        mask_stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(rows):
            line = bytearray(mask_stride)
            for x, px in enumerate(row):
                if px[3] < 128:
                    line[x // 8] |= 0x80 >> (x % 8)
            mask += line
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        payload = info + xor + bytes(mask)
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(payload), offset))
        payloads.append(payload)
        offset += len(payload)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(payloads)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(canvas):
    h, w = len(canvas), len(canvas[0])
    lines = to_bytes(canvas)
    raw = bytearray()
    previous = bytes(w * 3)
    for line in lines:  # filter 2 ("Up") suits the smooth gradients
        raw.append(2)
        raw += bytes((a - b) & 0xFF for a, b in zip(line, previous))
        previous = line
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def ifd_entries(entries):
    """The count and the 12-byte entries of a little-endian TIFF directory (SHORT values of
    count 1 stand in the first half of the value field)."""
    out = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if kind == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    return out


def tiff(pages):
    """Little-endian multi-page RGB TIFF, one Deflate strip per page."""
    out = bytearray(b"II*\0\0\0\0\0")
    first_ifd_at = 4
    link_at = first_ifd_at
    for number, canvas in enumerate(pages):
        h, w = len(canvas), len(canvas[0])
        strip = zlib.compress(b"".join(to_bytes(canvas)), 9)
        strip_at = len(out)
        out += strip
        if len(out) % 2:
            out.append(0)
        bits_at = len(out)
        out += struct.pack("<HHH", 8, 8, 8)
        res_at = len(out)
        out += struct.pack("<II", 72, 1)
        entries = [  # tag, type, count, value
            (254, 4, 1, 2),                  # a page of a multi-page file
            (256, 3, 1, w), (257, 3, 1, h),
            (258, 3, 3, bits_at),
            (259, 3, 1, 8),                  # Deflate
            (262, 3, 1, 2),                  # RGB
            (273, 4, 1, strip_at),
            (277, 3, 1, 3),
            (278, 3, 1, h),
            (279, 4, 1, len(strip)),
            (282, 5, 1, res_at), (283, 5, 1, res_at),
            (284, 3, 1, 1),
            (296, 3, 1, 2),                  # inches
            (297, 3, 2, number | (len(pages) << 16)),
        ]
        ifd_at = len(out)
        struct.pack_into("<I", out, link_at, ifd_at)
        out += ifd_entries(entries)
        link_at = len(out)
        out += b"\0\0\0\0"
    return bytes(out)


def linear(v):
    """sRGB 0..255 to linear light 0..1, as a camera records it."""
    v = max(0.0, min(255.0, v)) / 255.0
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def nef(canvas):
    """Little-endian Nikon-style raw: one uncompressed 16-bit RGGB mosaic strip."""
    h, w = len(canvas), len(canvas[0])
    mosaic = bytearray()
    for y, row in enumerate(canvas):
        for x, px in enumerate(row):
            channel = (0, 1, 1, 2)[(y % 2) * 2 + x % 2]
            mosaic += struct.pack("<H", int(round(linear(px[channel]) * 65535)))
    make, model = b"NIKON CORPORATION\0", b"Pictavor sample raw\0"
    out = bytearray(b"II*\0\0\0\0\0")

    def blob(data):
        at = len(out)
        out.extend(data)
        if len(out) % 2:
            out.append(0)
        return at

    make_at, model_at = blob(make), blob(model)
    strip_at = blob(bytes(mosaic))
    # The maker note: "Nikon", version 2.10, then a little TIFF of its own whose one entry is
    # the white balance levels (0x000c: red, blue and the two greens as rationals), all 1.
    note = bytearray(b"Nikon\0\x02\x10\0\0II*\0" + struct.pack("<I", 8))
    note += struct.pack("<HHHII", 1, 0x000C, 5, 4, 8 + 2 + 12 + 4) + b"\0\0\0\0"
    note += struct.pack("<8I", *([1] * 8))
    note_at = blob(bytes(note))
    exif_at = blob(struct.pack("<HHHII", 1, 37500, 7, len(note), note_at) + b"\0\0\0\0")
    entries = [  # tag, type, count, value
        (254, 4, 1, 0),                      # the full-size image
        (256, 4, 1, w), (257, 4, 1, h),
        (258, 3, 1, 16),
        (259, 3, 1, 1),                      # uncompressed
        (262, 3, 1, 32803),                  # colour filter array
        (271, 2, len(make), make_at),
        (272, 2, len(model), model_at),
        (273, 4, 1, strip_at),
        (277, 3, 1, 1),
        (278, 4, 1, h),
        (279, 4, 1, len(mosaic)),
        (33421, 3, 2, 2 | (2 << 16)),        # a 2 x 2 pattern ...
        (33422, 1, 4, 0x02010100),           # ... of red, green, green, blue
        (34665, 4, 1, exif_at),
    ]
    struct.pack_into("<I", out, 4, len(out))
    out += ifd_entries(entries)
    out += b"\0\0\0\0"
    return bytes(out)


class Metafile:
    """Builds a placeable Windows metafile from records."""

    def __init__(self):
        self.records = []
        self.objects = 0

    def record(self, function, *words, data=b""):
        params = b"".join(struct.pack("<h" if w < 0 else "<H", w) for w in words) + data
        if len(params) % 2:
            params += b"\0"
        self.records.append(struct.pack("<IH", 3 + len(params) // 2, function) + params)

    def new_object(self):
        self.objects += 1
        return self.objects - 1

    @staticmethod
    def colorref(rgb):
        return struct.pack("<BBBB", rgb[0], rgb[1], rgb[2], 0)

    def brush(self, rgb):
        self.record(0x02FC, data=struct.pack("<H", 0) + self.colorref(rgb) + struct.pack("<H", 0))
        return self.new_object()

    def pen(self, style, width, rgb):
        self.record(0x02FA, style, width, 0, data=self.colorref(rgb))
        return self.new_object()

    def font(self, height, weight, face):
        logfont = struct.pack("<hhhhhBBBBBBBB", height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 2, 0x22)
        self.record(0x02FB, data=logfont + face.encode("ascii").ljust(32, b"\0"))
        return self.new_object()

    def select(self, index):
        self.record(0x012D, index)

    def rectangle(self, left, top, right, bottom):
        self.record(0x041B, bottom, right, top, left)

    def ellipse(self, left, top, right, bottom):
        self.record(0x0418, bottom, right, top, left)

    def polygon(self, points):
        self.record(0x0324, len(points), *[v for p in points for v in p])

    def text(self, x, y, s):
        raw = s.encode("ascii")
        if len(raw) % 2:
            raw += b"\0"
        self.record(0x0521, len(s), data=raw + struct.pack("<hh", y, x))

    def build(self, width, height, units_per_inch):
        self.record(0x0000)
        body = b"".join(self.records)
        largest = max(len(r) // 2 for r in self.records)
        header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(body) // 2, self.objects, largest, 0)
        placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, units_per_inch, 0)
        checksum = 0
        for (word,) in struct.iter_unpack("<H", placeable):
            checksum ^= word
        return placeable + struct.pack("<H", checksum) + header + body


def house_wmf():
    w, h = 4000, 3000
    m = Metafile()
    m.record(0x020B, 0, 0)       # SetWindowOrg(0, 0): y first
    m.record(0x020C, h, w)       # SetWindowExt
    m.record(0x0102, 1)          # transparent text ground
    no_pen = m.pen(5, 0, (0, 0, 0))
    outline = m.pen(0, 24, (60, 40, 30))
    m.select(no_pen)
    for rgb, box in (((150, 200, 245), (0, 0, w, 2000)), ((120, 185, 240), (0, 0, w, 900)),
                     ((95, 170, 80), (0, 2000, w, h))):
        m.select(m.brush(rgb))
        m.rectangle(*box)
    m.select(m.brush((255, 210, 60)))
    m.ellipse(3150, 250, 3650, 750)
    m.select(m.brush((140, 150, 170)))
    m.polygon([(0, 2000), (700, 1100), (1300, 1700), (1900, 900), (2700, 2000)])
    m.select(m.brush((250, 250, 255)))
    m.polygon([(1900, 900), (1700, 1130), (1800, 1100), (1900, 1180), (2020, 1070), (2100, 1170)])
    m.select(m.brush((70, 150, 60)))
    m.ellipse(-600, 1850, 2200, 3400)
    # The house, drawn with an outline.
    m.select(outline)
    m.select(m.brush((240, 225, 190)))
    m.rectangle(2200, 1700, 3400, 2600)
    m.select(m.brush((190, 60, 50)))
    m.polygon([(2100, 1720), (2800, 1150), (3500, 1720)])
    m.select(m.brush((120, 75, 40)))
    m.rectangle(2700, 2100, 2950, 2600)
    m.select(m.brush((170, 215, 250)))
    m.rectangle(2350, 1850, 2600, 2100)
    m.rectangle(3050, 1850, 3300, 2100)
    # A tree.
    m.select(m.brush((110, 70, 35)))
    m.rectangle(1000, 2100, 1120, 2650)
    m.select(m.brush((40, 130, 55)))
    m.ellipse(760, 1650, 1360, 2250)
    # Caption.
    m.select(m.font(-300, 700, "Sans"))
    m.record(0x0209, data=m.colorref((25, 45, 110)))  # SetTextColor
    m.text(200, 150, "Sunny Day")
    return m.build(w, h, 1000)


# ---------------------------------------------------------------- main

def main():
    os.makedirs(OUT, exist_ok=True)
    write("sunset.bmp", bmp(sunset(240, 160)))
    write("balloons.gif", gif(*balloons(240, 160)))
    write("smiley.ico", ico([smiley(16), smiley(48)]))
    write("lake.png", png(lake(320, 200)))
    pages = [page(200, 150, "1", [(0, (250, 120, 90)), (1, (180, 30, 60))], (255, 220, 120)),
             page(200, 150, "2", [(0, (120, 220, 120)), (1, (20, 110, 70))], (230, 255, 150)),
             page(200, 150, "3", [(0, (110, 170, 250)), (1, (40, 40, 140))], (180, 220, 255))]
    write("three_pages.tif", tiff(pages))
    write("house.wmf", house_wmf())
    write("flower.nef", nef(flower(240, 160)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
