#!/usr/bin/env python3
"""Checks the installer's pictures: check_art.py ART_DIR.

face.bmp: 88x28, 24 bits, no pure black pixel (black is the button's
transparent colour). backdrop.bmp: 261x170, 24 bits, the face at 95,89.
setup.ico: 48, 32, 24 and 16 pixels, each at 4, 8 and 32 bits.
"""

import os
import struct
import sys


def bmp(path):
    data = open(path, "rb").read()
    assert data[:2] == b"BM", path
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    stride = (w * 3 + 3) & ~3
    pixels = {}
    if bits == 24 and compression == 0:
        for y in range(abs(h)):
            row = abs(h) - 1 - y if h > 0 else y
            for x in range(w):
                i = offset + row * stride + x * 3
                pixels[x, y] = (data[i + 2], data[i + 1], data[i])
    return w, abs(h), bits, pixels


def main():
    art = sys.argv[1]
    problems = []
    fw, fh, fbits, face = bmp(os.path.join(art, "face.bmp"))
    if (fw, fh, fbits) != (88, 28, 24):
        problems.append(f"face is {fw}x{fh} at {fbits} bits")
    black = [p for p, c in face.items() if c == (0, 0, 0)]
    if black:
        problems.append(f"face has {len(black)} black pixels, first at {black[0]}")
    bw, bh, bbits, back = bmp(os.path.join(art, "backdrop.bmp"))
    if (bw, bh, bbits) != (261, 170, 24):
        problems.append(f"backdrop is {bw}x{bh} at {bbits} bits")
    elif face:
        off = [p for p, c in face.items() if back[p[0] + 95, p[1] + 89] != c]
        if off:
            problems.append(f"backdrop differs from the face at 95,89 in {len(off)} pixels")

    data = open(os.path.join(art, "setup.ico"), "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    images = set()
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        hdr_w, hdr_h, _, bits = struct.unpack_from("<iiHH", data, offset + 4)
        if hdr_w != (w or 256) or hdr_h != 2 * (h or 256):
            problems.append(f"icon image {i}: directory says {w}x{h}, bitmap {hdr_w}x{hdr_h}")
        images.add((hdr_w, bits))
    wanted = {(s, b) for s in (48, 32, 24, 16) for b in (4, 8, 32)}
    if (reserved, kind) != (0, 1) or images != wanted or count != len(wanted):
        problems.append(f"icon holds {sorted(images)}, wanted {sorted(wanted)}")

    for p in problems:
        print("FAIL:", p)
    if not problems:
        print("ok: face 88x28x24 without black, backdrop 261x170x24 with the face at 95,89, 12 icon images")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
