#!/usr/bin/env python3
"""Draws the two program icons and writes them as .ico files (16, 24, 32 and 48
pixels, 32-bit colour with alpha), with nothing but the standard library:

    python3 packaging/make_icons.py

quillet: one white eighth note on a blue tile; fendrel: two beamed notes on an
orange tile. The .ico files are kept in the repository, so a build never needs
this script; run it again only to change the design.
"""

import math
import os
import struct

SIZES = (16, 24, 32, 48)  # 24: the small icon at 150 % scaling
SAMPLES = 4  # supersampling per axis, for smooth edges


def rounded_tile(x, y):
    """Inside test for the tile: a square of side 1 with rounded corners."""
    margin, radius = 0.03, 0.2
    cx = min(max(x, margin + radius), 1 - margin - radius)
    cy = min(max(y, margin + radius), 1 - margin - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def note_head(x, y, cx, cy):
    """A tilted oval note head centred at (cx, cy)."""
    angle = math.radians(-25)
    dx, dy = x - cx, y - cy
    u = dx * math.cos(angle) - dy * math.sin(angle)
    v = dx * math.sin(angle) + dy * math.cos(angle)
    return (u / 0.14) ** 2 + (v / 0.1) ** 2 <= 1


def box(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def single_note(x, y):
    head = note_head(x, y, 0.42, 0.72)
    stem = box(x, y, 0.52, 0.2, 0.6, 0.72)
    # The flag: a band that leaves the stem's top and curls down to the right.
    flag = 0.6 <= x <= 0.8 and 0.2 + (x - 0.6) * 0.9 <= y <= 0.33 + (x - 0.6) * 0.9
    return head or stem or flag


def beamed_notes(x, y):
    heads = note_head(x, y, 0.3, 0.74) or note_head(x, y, 0.64, 0.66)
    stems = box(x, y, 0.39, 0.28, 0.46, 0.74) or box(x, y, 0.73, 0.2, 0.8, 0.66)
    # The beam joins the stem tops, rising to the right.
    beam = 0.39 <= x <= 0.8 and abs(y - (0.32 - (x - 0.39) * 0.2)) <= 0.065
    return heads or stems or beam


DESIGNS = {
    "quillet": ((0x1E, 0x5A, 0xB4), single_note),
    "fendrel": ((0xD2, 0x5A, 0x14), beamed_notes),
}


def render(size, colour, symbol):
    """Rows of BGRA pixels, top row first."""
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            tile = mark = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if rounded_tile(x, y):
                        tile += 1
                        if symbol(x, y):
                            mark += 1
            if tile == 0:
                row += bytes(4)
                continue
            white = mark / tile
            rgb = [round(c + (255 - c) * white) for c in colour]
            alpha = round(255 * tile / SAMPLES ** 2)
            row += bytes((rgb[2], rgb[1], rgb[0], alpha))
        rows.append(bytes(row))
    return rows


def ico_image(size, rows):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA pixels, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for px in range(size):
            if row[px * 4 + 3] == 0:
                bits[px // 8] |= 0x80 >> (px % 8)
        mask += bits
    return header + pixels + bytes(mask)


def write_ico(path, images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    with open(path, "wb") as file:
        file.write(directory + data)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for name, (colour, symbol) in DESIGNS.items():
        images = [(size, ico_image(size, render(size, colour, symbol))) for size in SIZES]
        path = os.path.join(root, "programs", name, name + ".ico")
        write_ico(path, images)
        print("wrote", path)


if __name__ == "__main__":
    main()
