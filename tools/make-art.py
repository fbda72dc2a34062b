#!/usr/bin/env python3
"""Draws the installer's pictures: the button face, the backdrop and the icon.

    make-art.py OUT_DIR

writes OUT_DIR/face.bmp (88x28, 24 bits), OUT_DIR/backdrop.bmp (261x170,
24 bits, the face at 95,89) and OUT_DIR/setup.ico (48, 32, 24 and 16 pixels,
each at 4, 8 and 32 bits). Everything is computed from code below (standard
library only), so the same script always gives the same bytes.

The button is drawn with black as its transparent colour, so the face must
hold no pure black pixel: anything that would come out black is lifted.
"""

import math
import os
import struct
import sys

FACE_W, FACE_H = 88, 28
BACK_W, BACK_H = 261, 170
FACE_X, FACE_Y = 95, 89
ICON_SIZES = (48, 32, 24, 16)
ICON_DEPTHS = (4, 8, 32)


# ---------------------------------------------------------------- canvas

class Canvas:
    """RGBA floats in 0..255, top row first."""

    def __init__(self, w, h, color=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(color) for _ in range(w * h)]

    def get(self, x, y):
        return self.px[y * self.w + x]

    def blend(self, x, y, color, alpha=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or alpha <= 0:
            return
        p = self.px[y * self.w + x]
        a = min(1.0, alpha) * (color[3] / 255.0 if len(color) > 3 else 1.0)
        out_a = a + (p[3] / 255.0) * (1 - a)
        for i in range(3):
            if out_a > 0:
                p[i] = (color[i] * a + p[i] * (p[3] / 255.0) * (1 - a)) / out_a
        p[3] = out_a * 255.0

    def crop(self, x0, y0, w, h):
        c = Canvas(w, h)
        for y in range(h):
            for x in range(w):
                c.px[y * w + x] = list(self.get(x0 + x, y0 + y))
        return c

    def paste(self, other, x0, y0):
        for y in range(other.h):
            for x in range(other.w):
                self.px[(y0 + y) * self.w + x0 + x] = list(other.get(x, y))

    def rgb(self, x, y):
        p = self.get(x, y)
        return tuple(max(0, min(255, int(round(v)))) for v in p[:3])


def coverage(fn, x, y, n=4):
    """Fraction of an n*n supersampled pixel where fn(px, py) holds."""
    hit = 0
    for j in range(n):
        for i in range(n):
            if fn(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hit += 1
    return hit / (n * n)


def fill_shape(canvas, fn, color, box=None):
    x0, y0, x1, y1 = box if box else (0, 0, canvas.w, canvas.h)
    for y in range(max(0, y0), min(canvas.h, y1)):
        for x in range(max(0, x0), min(canvas.w, x1)):
            a = coverage(fn, x, y)
            if a:
                canvas.blend(x, y, color, a)


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return math.hypot(x - cx, y - cy) <= r
    return inside


# ---------------------------------------------------------------- football

def _ball_faces():
    """Face normals of a truncated icosahedron: 12 pentagons, 20 hexagons."""
    phi = (1 + 5 ** 0.5) / 2
    verts = []
    for a in (-1, 1):
        for b in (-phi, phi):
            verts += [(0, a, b), (a, b, 0), (b, 0, a)]
    verts = [tuple(c / math.sqrt(1 + phi * phi) for c in v) for v in verts]
    edge = min(math.dist(verts[0], v) for v in verts[1:])
    hexes = []
    for i in range(12):
        for j in range(i + 1, 12):
            for k in range(j + 1, 12):
                if all(abs(math.dist(p, q) - edge) < 1e-6
                       for p, q in ((verts[i], verts[j]), (verts[j], verts[k]), (verts[i], verts[k]))):
                    s = [verts[i][n] + verts[j][n] + verts[k][n] for n in range(3)]
                    ln = math.sqrt(sum(c * c for c in s))
                    hexes.append(tuple(c / ln for c in s))
    return verts, hexes


_PENTAGONS, _HEXAGONS = _ball_faces()
# Distances of the two kinds of face plane from the centre, for a unit
# circumradius: a ray from the centre leaves through the face whose plane it
# meets first.
_PENT_IN, _HEX_IN = 2.32744 / 2.47802, 2.26728 / 2.47802


def _rotate(v, ax, ay):
    x, y, z = v
    y, z = y * math.cos(ax) - z * math.sin(ax), y * math.sin(ax) + z * math.cos(ax)
    x, z = x * math.cos(ay) + z * math.sin(ay), -x * math.sin(ay) + z * math.cos(ay)
    return x, y, z


def ball_color(u, v, dark=(28, 30, 40), light=(246, 246, 240), seam=(120, 124, 130)):
    """Colour of the ball at disc coordinates u, v in -1..1 (None outside)."""
    rr = u * u + v * v
    if rr > 1:
        return None
    p = _rotate((u, -v, math.sqrt(1 - rr)), 0.35, -0.45)
    best_pent = max(sum(a * b for a, b in zip(p, n)) for n in _PENTAGONS) / _PENT_IN
    hex_dots = sorted((sum(a * b for a, b in zip(p, n)) for n in _HEXAGONS), reverse=True)
    best_hex = hex_dots[0] / _HEX_IN
    base = dark if best_pent > best_hex else light
    # Seams where two faces meet.
    near = min(abs(best_pent - best_hex), abs(hex_dots[0] - hex_dots[1]) / _HEX_IN)
    if near < 0.012 and base is light:
        base = seam
    # Light from the upper left, a soft rim.
    nz = math.sqrt(1 - rr)
    light_dir = (-0.45, 0.55, 0.70)
    lam = max(0.0, -u * light_dir[0] + v * light_dir[1] + nz * light_dir[2])
    shade = 0.55 + 0.5 * lam
    return tuple(min(255.0, c * shade) for c in base)


def draw_ball(canvas, cx, cy, r):
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            acc = [0.0, 0.0, 0.0]
            hits = 0
            n = 4
            for j in range(n):
                for i in range(n):
                    c = ball_color((x + (i + 0.5) / n - cx) / r, (y + (j + 0.5) / n - cy) / r)
                    if c:
                        hits += 1
                        for k in range(3):
                            acc[k] += c[k]
            if hits:
                canvas.blend(x, y, tuple(a / hits for a in acc) + (255,), hits / (n * n))


# ---------------------------------------------------------------- lettering

# A small proportional pixel font: rows top to bottom, '#' is ink.
GLYPHS = {
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "n": ["....", "....", "###.", "#..#", "#..#", "#..#", "#..#"],
    "s": ["....", "....", ".###", "#...", ".##.", "...#", "###."],
    "t": [".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##"],
    "a": ["....", "....", ".##.", "...#", ".###", "#..#", ".###"],
    "l": ["##", ".#", ".#", ".#", ".#", ".#", ".#"],
    "F": ["####", "#...", "#...", "###.", "#...", "#...", "#..."],
    "A": [".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"],
    "0": [".##.", "#..#", "#.##", "##.#", "#..#", "#..#", ".##."],
    "2": [".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"],
    "5": ["####", "#...", "###.", "...#", "...#", "#..#", ".##."],
    " ": ["..", "..", "..", "..", "..", "..", ".."],
}


def text_width(text, scale, gap):
    return sum(len(GLYPHS[c][0]) * scale for c in text) + gap * (len(text) - 1)


def draw_text(canvas, text, x, y, scale, gap, color, shadow=None):
    for dx, dy, col in ((1, 1, shadow), (0, 0, color)):
        if col is None:
            continue
        cx = x
        for ch in text:
            rows = GLYPHS[ch]
            for gy, row in enumerate(rows):
                for gx, cell in enumerate(row):
                    if cell == "#":
                        for sy in range(scale):
                            for sx in range(scale):
                                canvas.blend(cx + gx * scale + sx + dx, y + gy * scale + sy + dy, col)
            cx += len(rows[0]) * scale + gap


# ---------------------------------------------------------------- pictures

GRASS_A = (46, 139, 60)
GRASS_B = (38, 122, 52)
CHALK = (240, 244, 236)


def draw_backdrop_without_face():
    c = Canvas(BACK_W, BACK_H, GRASS_A + (255,))
    # Mown stripes.
    for y in range(BACK_H):
        for x in range(BACK_W):
            if (x // 22) % 2:
                c.px[y * BACK_W + x] = list(GRASS_B + (255,))
    # Evening light from the top: a gentle vertical gradient.
    for y in range(BACK_H):
        k = 1.08 - 0.25 * y / BACK_H
        for x in range(BACK_W):
            p = c.px[y * BACK_W + x]
            for i in range(3):
                p[i] = min(255.0, p[i] * k)
    fcx, fcy = FACE_X + FACE_W / 2, FACE_Y + FACE_H / 2
    line = CHALK + (255,)
    # Touchlines, halfway line, centre circle and spot around the button.
    fill_shape(c, lambda x, y: 6 <= x <= 8 or BACK_W - 9 <= x <= BACK_W - 7, line)
    fill_shape(c, lambda x, y: (6 <= y <= 8 or BACK_H - 9 <= y <= BACK_H - 7) and 6 <= x <= BACK_W - 7, line)
    fill_shape(c, lambda x, y: abs(x - fcx) <= 1.0 and 6 <= y <= BACK_H - 7, line)
    fill_shape(c, ring(fcx, fcy, 52, 2.2), line)
    # Penalty boxes at both ends, half of each on the picture.
    for side in (0, 1):
        def box(x, y, side=side):
            x = x if side == 0 else BACK_W - x
            return ((abs(x - 36) <= 1.1 and 48 <= y <= 132) or
                    (abs(y - 48) <= 1.1 and 6 <= x <= 36) or (abs(y - 132) <= 1.1 and 6 <= x <= 36))
        fill_shape(c, box, line)
    # Title on a dark band, and the ball resting near the box.
    fill_shape(c, lambda x, y: 14 <= y <= 36 and 60 <= x <= 201, (16, 40, 24, 170))
    title = "FIFA 2005"
    draw_text(c, title, int((BACK_W - text_width(title, 2, 3)) / 2), 18, 2, 3, (250, 214, 72), (14, 30, 18))
    draw_ball(c, 50, 138, 13)
    return c


def draw_face(under):
    """The button face over the pitch crop `under` (88x28)."""
    f = under.crop(0, 0, FACE_W, FACE_H)
    shape = rounded_rect(0.5, 0.5, FACE_W - 0.5, FACE_H - 0.5, 8)
    inner = rounded_rect(2.0, 2.0, FACE_W - 2.0, FACE_H - 2.0, 6.5)
    # Rim, then a vertical gradient of deep blue jersey colour.
    fill_shape(f, shape, (16, 44, 96, 255))
    for y in range(FACE_H):
        t = y / (FACE_H - 1)
        col = (60 - 30 * t, 110 - 50 * t, 210 - 80 * t, 255)
        for x in range(FACE_W):
            a = coverage(inner, x, y)
            if a:
                f.blend(x, y, col, a)
    # A gloss over the upper half.
    gloss = rounded_rect(4, 3, FACE_W - 4, 13, 5)
    fill_shape(f, gloss, (255, 255, 255, 48))
    draw_ball(f, 13.5, FACE_H / 2, 8.5)
    text = "Install"
    draw_text(f, text, 23 + int((FACE_W - 26 - text_width(text, 2, 2)) / 2), 7, 2, 2,
              (255, 255, 255), (10, 22, 60))
    return f


def lift_black(canvas):
    for p in canvas.px:
        if all(int(round(v)) <= 0 for v in p[:3]):
            p[0] = p[1] = p[2] = 8.0


# ---------------------------------------------------------------- files

def bmp24(canvas):
    row = (canvas.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        line = bytearray()
        for x in range(canvas.w):
            r, g, b = canvas.rgb(x, y)
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(data), 0, 0, 14 + len(header))
    return file_header + header + data


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def palette256():
    pal = list(VGA16)
    pal += [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    pal += [(v, v, v) for v in range(8, 248, 10)][:256 - len(pal)]
    return pal + [(0, 0, 0)] * (256 - len(pal))


def nearest(pal, rgb):
    return min(range(len(pal)), key=lambda i: sum((a - b) ** 2 for a, b in zip(pal[i], rgb)))


def icon_image(size, depth):
    c = Canvas(size, size)
    r = size / 2 - 0.6
    draw_ball(c, size / 2, size / 2, r)
    opaque = lambda x, y: c.get(x, y)[3] >= 128
    xor = bytearray()
    if depth == 32:
        for y in range(size - 1, -1, -1):
            for x in range(size):
                p = c.get(x, y)
                rr, gg, bb = c.rgb(x, y)
                xor += bytes((bb, gg, rr, max(0, min(255, int(round(p[3]))))))
        pal = []
    else:
        pal = VGA16 if depth == 4 else palette256()
        cache = {}
        per_byte = 8 // depth
        stride = ((size * depth + 31) // 32) * 4
        for y in range(size - 1, -1, -1):
            line = bytearray(stride)
            for x in range(size):
                rgb = c.rgb(x, y) if opaque(x, y) else (0, 0, 0)
                if rgb not in cache:
                    cache[rgb] = nearest(pal, rgb)
                idx = cache[rgb]
                shift = (per_byte - 1 - x % per_byte) * depth
                line[x // per_byte] |= idx << shift
            xor += line
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        line = bytearray(mask_stride)
        for x in range(size):
            if not opaque(x, y):
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    colors = len(pal)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, depth, 0, len(xor) + len(mask), 0, 0,
                         colors, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
    return header + palette + bytes(xor) + bytes(mask), colors


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for size, depth in images:
        blob, colors = icon_image(size, depth)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colors if colors < 256 else 0, 0, 1, depth,
                           len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    return out + b"".join(blobs)


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-art.py OUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    back = draw_backdrop_without_face()
    face = draw_face(back.crop(FACE_X, FACE_Y, FACE_W, FACE_H))
    lift_black(face)
    back.paste(face, FACE_X, FACE_Y)
    write(os.path.join(out, "face.bmp"), bmp24(face))
    write(os.path.join(out, "backdrop.bmp"), bmp24(back))
    write(os.path.join(out, "setup.ico"), ico([(s, d) for s in ICON_SIZES for d in ICON_DEPTHS]))


if __name__ == "__main__":
    main()
