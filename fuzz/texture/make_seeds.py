#!/usr/bin/env python3
"""Writes a small seed corpus of texture files, loadable and refused, into the given folder."""
import struct
import sys
from pathlib import Path


def texture(kind, width, height, pixel_count=None, trailing=b""):
    """A 20-byte header (kind at 4, width at 8, height at 12) and pixel_count pixels."""
    if pixel_count is None:
        pixel_count = width * height
    header = struct.pack("<IiII4x", 0, kind, width, height)
    pixels = bytes((7 + 11 * i) & 0xFF for i in range(pixel_count * 4))
    return header + pixels + trailing


SEEDS = {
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
