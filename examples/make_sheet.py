#!/usr/bin/env python3
"""Draws the examples' sprite sheet, spryte/data/examples/sheet.png: Spryte data, so that every
example finds it as "examples/sheet.png" in the build tree and once installed. 256 x 256
pixels, sixteen cells of 64 x 64, every shape anti-aliased from its signed distance, with
straight (not premultiplied) alpha.

    cell  0-3   a gem turning about its upright axis, four frames
    cell  4     a gold star          cell  5   a cloud          cell  6   a soft glow
    cell  7     a bunny's head       cell  8   a pine tree      cell  9   a balloon
    cell 10     a moon               cell 11   a saucer
    cell 12-15  a bird beating its wings, four frames

    python3 examples/make_sheet.py [output.png]
"""
import math
import os
import struct
import sys
import zlib

CELL, COLUMNS = 64, 4
SIZE = CELL * COLUMNS


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def length(x, y):
    return math.sqrt(x * x + y * y)


# Signed distances in pixels: negative inside.
def circle(cx, cy, r):
    return lambda x, y: length(x - cx, y - cy) - r


def ellipse(cx, cy, a, b):
    return lambda x, y: (length((x - cx) / a, (y - cy) / b) - 1.0) * min(a, b)


def polygon(points):
    def d(x, y):
        best, inside = float("inf"), False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey))
            best = min(best, length(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -best if inside else best
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def ring(shape, width):
    return lambda x, y: abs(shape(x, y)) - width


def cover(d):
    return clamp(0.5 - d)


def paint(layers, x, y):
    """Layers (shape, colour) painted back to front with 'over'; colour is RGBA or a function
    of the point. Returns straight RGBA from 0 to 1."""
    r = g = b = a = 0.0
    for shape, colour in layers:
        c = cover(shape(x, y))
        if c <= 0.0:
            continue
        cr, cg, cb, ca = colour(x, y) if callable(colour) else colour
        sa = ca * c
        out = sa + a * (1.0 - sa)
        if out > 0.0:
            r = (cr * sa + r * a * (1.0 - sa)) / out
            g = (cg * sa + g * a * (1.0 - sa)) / out
            b = (cb * sa + b * a * (1.0 - sa)) / out
        a = out
    return r, g, b, a


def rgb(hex_colour, alpha=1.0):
    v = int(hex_colour, 16)
    return ((v >> 16) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, alpha)


def gem(frame):
    # The gem's width follows the cosine of its turn; the lit facet moves across it.
    turn = frame * math.pi / 4.0
    w = 4.0 + 22.0 * abs(math.cos(turn))
    top, girdle, tip = 10.0, 24.0, 56.0
    outline = polygon([(32 - w * 0.6, top), (32 + w * 0.6, top), (32 + w, girdle), (32, tip),
                       (32 - w, girdle)])
    split = 32 + w * 0.7 * math.sin(turn)
    light, dark, mid = rgb("7ff3ff"), rgb("1361c9"), rgb("30a8f0")

    def shade(x, y):
        t = clamp((y - top) / (tip - top))
        side = light if x < split else dark
        c = mix(side, mid, 0.35 + 0.4 * t)
        return c if y > girdle else mix(c, rgb("d8fbff"), 0.45)
    sparkle = polygon([(22, 15), (24, 19), (28, 20), (24, 21), (22, 25), (20, 21), (16, 20),
                       (20, 19)])
    return [(ring(outline, 1.2), rgb("0b2a66")), (outline, shade),
            (sparkle, rgb("ffffff", 0.0 if frame == 2 else 0.9 if frame == 0 else 0.5))]


def star():
    points = []
    for i in range(10):
        r = 28.0 if i % 2 == 0 else 12.0
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((32 + r * math.cos(angle), 34 + r * math.sin(angle)))
    outline = polygon(points)

    def shade(x, y):
        return mix(rgb("fff7b0"), rgb("ffb300"), clamp((y - 8) / 50))
    return [(ring(outline, 1.5), rgb("b35c00")), (outline, shade),
            (ellipse(26, 24, 5, 3), rgb("ffffff", 0.7))]


def cloud():
    body = union(circle(22, 38, 13), circle(36, 30, 16), circle(48, 40, 11), ellipse(33, 44, 24, 9))

    def shade(x, y):
        return mix(rgb("ffffff"), rgb("c9d6ee"), clamp((y - 26) / 26))
    # A soft edge: the outer rim fades over a few pixels.
    soft = lambda x, y: body(x, y) + 3.0
    return [(body, rgb("ffffff", 0.35)), (soft, shade)]


def glow():
    return [(circle(32, 32, 31), lambda x, y: (1, 1, 1, clamp(1 - length(x - 32, y - 32) / 31) ** 2))]


def bunny():
    head = circle(32, 40, 16)
    ears = union(ellipse(24, 18, 6, 15), ellipse(40, 18, 6, 15))
    inner = union(ellipse(24, 19, 2.8, 11), ellipse(40, 19, 2.8, 11))
    white = lambda x, y: mix(rgb("ffffff"), rgb("dcd6f0"), clamp((y - 30) / 30))
    return [(ring(union(head, ears), 1.2), rgb("5a4a78")), (union(head, ears), white),
            (inner, rgb("ff9ec7")), (circle(26, 38, 2.6), rgb("2a1a3a")),
            (circle(38, 38, 2.6), rgb("2a1a3a")), (circle(25.3, 37.2, 0.9), rgb("ffffff")),
            (circle(37.3, 37.2, 0.9), rgb("ffffff")), (ellipse(32, 45, 3, 2.2), rgb("ff6fa8")),
            (ellipse(21, 46, 3.5, 2), rgb("ffb3d1", 0.6)), (ellipse(43, 46, 3.5, 2), rgb("ffb3d1", 0.6))]


def tree():
    layers = [(polygon([(29, 50), (35, 50), (35, 62), (29, 62)]), rgb("6b3f1f"))]
    for i, (top, bottom, half) in enumerate([(26, 54, 24), (14, 42, 19), (3, 28, 13)]):
        shape = polygon([(32, top), (32 + half, bottom), (32 - half, bottom)])
        shade = (lambda x, y, i=i: mix(rgb("3fae4f"), rgb("15603a"), clamp((x - 20) / 30)))
        layers += [(ring(shape, 1.0), rgb("0c3a24")), (shape, shade)]
    return layers


def balloon():
    body = ellipse(32, 26, 19, 22)
    string = polygon([(31.5, 47), (32.5, 47), (34, 63), (33, 63)])
    knot = polygon([(29, 50), (35, 50), (32, 46)])
    shade = lambda x, y: mix(rgb("ff5a5f"), rgb("b3123a"), clamp(length(x - 24, y - 16) / 36))
    return [(string, rgb("e8e8e8")), (knot, rgb("b3123a")), (body, shade),
            (ellipse(24, 16, 4, 7), rgb("ffffff", 0.55))]


def moon():
    disc = circle(32, 32, 28)
    shade = lambda x, y: mix(rgb("fffbe6"), rgb("d9cfa6"), clamp(length(x - 24, y - 24) / 40))
    crater = rgb("c7bb8c", 0.8)
    return [(circle(32, 32, 30), rgb("fff6c8", 0.25)), (disc, shade),
            (circle(40, 24, 6), crater), (circle(24, 40, 4), crater), (circle(42, 44, 3), crater),
            (circle(20, 24, 2.5), crater)]


def saucer():
    dome = ellipse(32, 28, 12, 11)
    hull = ellipse(32, 36, 28, 8)
    lights = [(circle(x, 38, 2.2), rgb(c)) for x, c in ((14, "ffe14d"), (24, "ff6fa8"),
                                                        (32, "7ff3ff"), (40, "ff6fa8"), (50, "ffe14d"))]
    return ([(dome, rgb("9fe8ff", 0.75)), (ellipse(28, 23, 3, 4), rgb("ffffff", 0.8)),
             (ring(hull, 1.0), rgb("2a2f45")),
             (hull, lambda x, y: mix(rgb("d7dce8"), rgb("6a7390"), clamp((y - 28) / 16)))] + lights)


def bird(frame):
    # Wings from up (0) through level to down (2) and back.
    lift = [-16.0, -4.0, 10.0, -4.0][frame]
    body = ellipse(30, 34, 14, 8)
    head = circle(44, 29, 6.5)
    wing = polygon([(22, 32), (36, 32), (26 + lift * 0.3, 32 + lift), (14 + lift * 0.2, 31 + lift * 0.9)])
    beak = polygon([(49, 27), (57, 30), (49, 32)])
    tail = polygon([(18, 32), (6, 26), (8, 38)])
    blue = lambda x, y: mix(rgb("5ec8ff"), rgb("1f5fb8"), clamp((y - 24) / 20))
    return [(ring(union(body, head, tail), 1.0), rgb("10254d")), (union(body, head, tail), blue),
            (ring(wing, 1.0), rgb("10254d")), (wing, rgb("9fe0ff")), (beak, rgb("ffb300")),
            (circle(46, 28, 1.7), rgb("10254d"))]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "spryte", "data", "examples", "sheet.png")
    out_name = sys.argv[1] if len(sys.argv) > 1 else default
    cells = [gem(0), gem(1), gem(2), gem(3), star(), cloud(), glow(), bunny(), tree(), balloon(),
             moon(), saucer(), bird(0), bird(1), bird(2), bird(3)]
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            layers = cells[(y // CELL) * COLUMNS + x // CELL]
            r, g, b, a = paint(layers, x % CELL + 0.5, y % CELL + 0.5)
            if a <= 0.0:
                r = g = b = 0.0
            rows += bytes(int(round(clamp(v) * 255)) for v in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(out_name, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
