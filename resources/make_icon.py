#!/usr/bin/env python3
"""Writes velmora.ico: "1.0" in bright green on black, at 16, 32 and 48 pixels.

Usage: make_icon.py [OUTPUT]   (default: velmora.ico beside this script)
"""
import os
import struct
import sys

GREEN = (0x00, 0xFF, 0x00, 0xFF)  # blue, green, red, alpha: console colour 0x0A
DIM = (0x00, 0x80, 0x00, 0xFF)
BLACK = (0x00, 0x00, 0x00, 0xFF)

# Three-by-five pixel glyphs.
GLYPHS = {
    "1": ["010", "110", "010", "010", "111"],
    ".": ["0", "0", "0", "0", "1"],
    "0": ["111", "101", "101", "101", "111"],
}
TEXT = "1.0"


def draw(size):
    """Returns rows of pixels, top row first."""
    pixels = [[BLACK] * size for _ in range(size)]
    for i in range(size):  # a dim frame
        for x, y in ((i, 0), (i, size - 1), (0, i), (size - 1, i)):
            pixels[y][x] = DIM
    scale = max(1, (size - 4) // 10)
    width = (sum(len(GLYPHS[c][0]) for c in TEXT) + len(TEXT) - 1) * scale
    left, top = (size - width) // 2, (size - 5 * scale) // 2
    for char in TEXT:
        glyph = GLYPHS[char]
        for row, bits in enumerate(glyph):
            for column, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            pixels[top + row * scale + dy][left + column * scale + dx] = GREEN
        left += (len(glyph[0]) + 1) * scale
    return pixels


def bitmap(size):
    """A 32-bit DIB as an icon stores it: bottom row first, then an all-zero AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes(channel for pixel in row for channel in pixel)
                    for row in reversed(draw(size)))
    mask_row = ((size + 31) // 32) * 4
    return header + rows + bytes(mask_row * size)


def icon(sizes):
    images = [bitmap(size) for size in sizes]
    offset = 6 + 16 * len(sizes)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return struct.pack("<HHH", 0, 1, len(sizes)) + entries + b"".join(images)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "velmora.ico")
    with open(output, "wb") as file:
        file.write(icon([16, 32, 48]))
