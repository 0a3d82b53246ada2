#!/usr/bin/env python3
"""Writes a small seed corpus of texture files and PNG images, loadable and refused, into the
given folder."""
import struct
import sys
import zlib
from pathlib import Path


def texture(kind, width, height, pixel_count=None, trailing=b""):
    """A 20-byte header (kind at 4, width at 8, height at 12) and pixel_count pixels."""
    if pixel_count is None:
        pixel_count = width * height
    header = struct.pack("<IiII4x", 0, kind, width, height)
    pixels = bytes((7 + 11 * i) & 0xFF for i in range(pixel_count * 4))
    return header + pixels + trailing


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, colour, depth, rows, extra=b""):
    """A PNG of the given rows (each row's packed samples, without the filter byte)."""
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    data = zlib.compress(b"".join(b"\0" + row for row in rows))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", data)
            + chunk(b"IEND", b""))


SEEDS = {
    "png_grey8_2x2": png(2, 2, 0, 8, [b"\x00\x3d", b"\xc8\xff"]),
    "png_grey1_8x1": png(8, 1, 0, 1, [b"\xa5"]),
    "png_grey_alpha16_1x1": png(1, 1, 4, 16, [b"\x3d\x3d\x80\x80"]),
    "png_palette_trns": png(3, 1, 3, 8, [b"\x00\x01\x02"],
                            chunk(b"PLTE", bytes(range(9))) + chunk(b"tRNS", b"\x00\x80")),
    "png_rgb16_1x1": png(1, 1, 2, 16, [b"\x3d\x3d\x00\x00\xff\xff"]),
    "png_rgba8_2x1": png(2, 1, 6, 8, [bytes(range(8))]),
    "png_cut": png(2, 2, 0, 8, [b"\x00\x3d", b"\xc8\xff"])[:-20],
    "png_wider_than_device": png(16385, 1, 0, 1, [bytes(2049)]),

    "kind0_2x1": texture(0, 2, 1),
    "kind1_3x2": texture(1, 3, 2),
    "kind2_1x1": texture(2, 1, 1),
    "kind3_4x4": texture(3, 4, 4),
    "kind1_trailing": texture(1, 1, 2, trailing=b"\x5a" * 5),
    "kind5": texture(5, 2, 1),
    "kind_negative": texture(-1, 2, 1),
    "zero_width": texture(2, 0, 1),
    "zero_height": texture(3, 2, 0, pixel_count=2),
    "header_only": texture(2, 2, 1, pixel_count=0),
    "last_byte_missing": texture(2, 2, 1)[:-1],
    "row_missing": texture(0, 2, 2, pixel_count=2),
    "size_wraps_32_bits": texture(1, 0x40000001, 4, pixel_count=4),
    "huge_sides": texture(3, 0xFFFFFFFF, 0xFFFFFFFF, pixel_count=4),
    "wider_than_device": texture(0, 16385, 1, pixel_count=16385),
    "header_cut": texture(2, 2, 1)[:19],
    "empty": b"",
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py <folder>")
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (folder / f"{name}.t.veko").write_bytes(data)


if __name__ == "__main__":
    main()
