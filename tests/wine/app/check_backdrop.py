#!/usr/bin/env python3
"""Checks a screenshot of the main window against the installer's pictures.

    check_backdrop.py SCREENSHOT.ppm BACKDROP.bmp FACE.bmp CLIENT BUTTON

SCREENSHOT.ppm is the whole screen (binary PPM); CLIENT is X,Y,W,H, the
client area's origin on the screen and its size; BUTTON is X,Y,W,H in client
coordinates. Passes (exit 0) when every client pixel outside the button that
the backdrop covers shows the backdrop's pixel, and the button's left part
shows the face's pixels: the button stands exactly over its face. The right
part of the button is left out, where the button may draw its title.
"""

import struct
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "a binary 8-bit PPM"
    w, h = int(fields[1]), int(fields[2])
    pix = data[pos + 1:]
    return w, h, lambda x, y: tuple(pix[(y * w + x) * 3:(y * w + x) * 3 + 3])


def read_bmp24(path):
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h, planes, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24, "a 24-bit bitmap"
    stride = (w * 3 + 3) & ~3
    bottom_up = h > 0
    h = abs(h)

    def get(x, y):
        row = h - 1 - y if bottom_up else y
        i = offset + row * stride + x * 3
        return data[i + 2], data[i + 1], data[i]
    return w, h, get


def main():
    shot_path, back_path, face_path, client_arg, button_arg = sys.argv[1:6]
    cx, cy, cw, ch = map(int, client_arg.split(","))
    bx, by, bw, bh = map(int, button_arg.split(","))
    sw, sh, shot = read_ppm(shot_path)
    backw, backh, back = read_bmp24(back_path)
    facew, faceh, face = read_bmp24(face_path)

    compared = differ = 0
    first = None
    for y in range(min(ch, backh)):
        for x in range(min(cw, backw)):
            if bx <= x < bx + bw and by <= y < by + bh:
                continue
            compared += 1
            if shot(cx + x, cy + y) != back(x, y):
                differ += 1
                first = first or (x, y, shot(cx + x, cy + y), back(x, y))
    print(f"backdrop: {compared - differ} of {compared} pixels around the button match")
    if first:
        print(f"  first difference at client {first[0]},{first[1]}: screen {first[2]}, picture {first[3]}")

    face_compared = face_differ = 0
    face_first = None
    for y in range(min(bh, faceh)):
        for x in range(min(bw, facew) * 2 // 3):
            face_compared += 1
            if shot(cx + bx + x, cy + by + y) != face(x, y):
                face_differ += 1
                face_first = face_first or (x, y, shot(cx + bx + x, cy + by + y), face(x, y))
    print(f"button: {face_compared - face_differ} of {face_compared} pixels of its left part match the face")
    if face_first:
        print(f"  first difference at button {face_first[0]},{face_first[1]}: screen {face_first[2]}, face {face_first[3]}")

    # The backdrop's own copy of the face lies exactly under the button.
    under = sum(1 for y in range(faceh) for x in range(facew) if back(bx + x, by + y) != face(x, y))
    print(f"backdrop under the button: {facew * faceh - under} of {facew * faceh} pixels are the face")

    ok = compared > 0 and differ == 0 and face_compared > 0 and face_differ == 0 and under == 0
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
