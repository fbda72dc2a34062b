#!/usr/bin/env python3
"""Writes the button test's resource picture: a 4 by 2, 24-bit BMP whose
pixels the test knows (see kResourcePixels in button_test.cpp)."""
import struct
import sys

# Rows from the top; (red, green, blue). Magenta is the test's transparent colour.
ROWS = [
    [(255, 0, 255), (200, 100, 3), (255, 255, 255), (0, 0, 1)],
    [(10, 20, 30), (255, 0, 255), (255, 0, 0), (0, 255, 0)],
]

width, height = len(ROWS[0]), len(ROWS)
stride = (width * 3 + 3) & ~3
pixels = b""
for row in reversed(ROWS):  # a BMP stores its bottom row first
    line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
    pixels += line + b"\0" * (stride - len(line))
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
with open(sys.argv[1], "wb") as out:
    out.write(header + info + pixels)
