#!/usr/bin/env python3
"""Draws the program's pointer files from the pixel art below (standard library only).

HAND-M.CUR  hand pointer shown over the push buttons, hot spot at the index fingertip
drag.ico    pointer shown while list items are dragged

Run from the resources folder: python3 tools/make_pointers.py
Art: '#' outline, '.' fill, 'o' accent, 'w' white, ' ' transparent.
"""
import struct
import sys
import zlib

SIZE = 32

HAND = [
    "     ##          ",
    "    #..#         ",
    "    #..#         ",
    "    #..#         ",
    "    #..#         ",
    "    #..###       ",
    "    #..#..###    ",
    "    #..#..#..##  ",
    " ## #..#..#..#.# ",
    " #..#..#..#..#.#",
    " #...#.........#",
    "  #..#.........#",
    "  #............#",
    "   #...........#",
    "   #...........#",
    "    #.........# ",
    "    #.........# ",
    "     #........# ",
    "     #........# ",
    "     ########## ",
]

DRAG = [
    "#            ",
    "##           ",
    "#.#          ",
    "#..#         ",
    "#...#        ",
    "#....#       ",
    "#.....#      ",
    "#......#     ",
    "#.......#    ",
    "#........#   ",
    "#.....#####  ",
    "#..#..#      ",
    "#.# #..#     ",
    "##  #..#     ",
    "#    #..#    ",
    "     #..#    ",
    "      ##     ",
]

DOCUMENT = [
    "##########   ",
    "#wwwwwwww##  ",
    "#wwwwwwww#w# ",
    "#wwwwwwww####",
    "#wwwwoowwwww#",
    "#wwwwoowwwww#",
    "#wooooooooww#",
    "#wooooooooww#",
    "#wwwwoowwwww#",
    "#wwwwoowwwww#",
    "#wwwwwwwwwww#",
    "#############",
]

COLOURS = {
    "#": (0x20, 0x24, 0x2A, 0xFF),
    ".": (0xFF, 0xFF, 0xFF, 0xFF),
    "w": (0xFF, 0xFF, 0xFF, 0xFF),
    "o": (0x1E, 0x6F, 0xD9, 0xFF),
}


def canvas():
    return [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]


def paint(pixels, art, left, top):
    for y, row in enumerate(art):
        for x, cell in enumerate(row):
            if cell in COLOURS:
                pixels[top + y][left + x] = COLOURS[cell]


def icon_image(pixels):
    """One 32-bit icon image: BITMAPINFOHEADER, bottom-up BGRA rows, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(
        bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask = bytearray()
    for row in reversed(pixels):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    return header + colour + bytes(mask)


def icon_file(pixels, kind, hot_x=0, hot_y=0):
    """kind 1 writes an icon, kind 2 a cursor whose entry holds the hot spot."""
    image = icon_image(pixels)
    directory = struct.pack("<HHH", 0, kind, 1)
    if kind == 2:
        entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hot_x, hot_y, len(image), 6 + 16)
    else:
        entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def preview_png(pixels, scale):
    """An enlarged PNG on a checker board, to look at the art."""
    rows = []
    for y in range(SIZE * scale):
        row = bytearray([0])
        for x in range(SIZE * scale):
            r, g, b, a = pixels[y // scale][x // scale]
            bg = 200 if ((x // 8 + y // 8) % 2) else 240
            row += bytes(((r * a + bg * (255 - a)) // 255, (g * a + bg * (255 - a)) // 255,
                          (b * a + bg * (255 - a)) // 255))
        rows.append(bytes(row))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    ihdr = struct.pack(">IIBBBBB", SIZE * scale, SIZE * scale, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


def main():
    hand = canvas()
    hand_left, hand_top = 7, 2
    paint(hand, HAND, hand_left, hand_top)
    with open("HAND-M.CUR", "wb") as out:
        # The fingertip: the middle of the index finger's top row.
        out.write(icon_file(hand, 2, hand_left + 6, hand_top))

    drag = canvas()
    paint(drag, DRAG, 0, 0)
    paint(drag, DOCUMENT, 17, 18)
    with open("drag.ico", "wb") as out:
        out.write(icon_file(drag, 1))

    if len(sys.argv) > 1:  # a folder for enlarged previews
        for name, pixels in (("hand", hand), ("drag", drag)):
            with open(f"{sys.argv[1]}/{name}-preview.png", "wb") as out:
                out.write(preview_png(pixels, 8))


if __name__ == "__main__":
    main()
