#!/usr/bin/env python3
"""Writes checker.png, the demo's sprite image: a 64 x 64 checkerboard of 8-pixel cells in
cream and teal, on a round tile whose corners are transparent.

    python3 make_checker.py && vekotex checker.png checker.t.veko
"""
import struct
import zlib

SIZE, CELL, RADIUS = 64, 8, 30.0
CREAM, TEAL = (250, 238, 210), (22, 128, 136)


def pixel(x, y):
    red, green, blue = CREAM if (x // CELL + y // CELL) % 2 == 0 else TEAL
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    inside = dx * dx + dy * dy <= RADIUS * RADIUS
    return bytes((red, green, blue, 255 if inside else 0))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE))
header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
with open("checker.png", "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
              chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
