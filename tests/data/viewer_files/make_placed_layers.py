#!/usr/bin/env python3
"""Writes the layers files of placed layers, byte by byte from the layers file's layout (see MAKE.txt):

    far-layer.lyr       a 10 x 10 picture and a 4 x 4 layer at x = 2147483000, y = 0: no picture reaches it
    distant-layer.lyr   the same layer at 8000, 8000: reachable, but an 8004 x 8004 merge of 400 pixels
    near-layer.lyr      the same layer at 3, 2: inside the picture
    shown-huge.lyr      the layer at 3, 2, shown at 8000 x 8000: a picture of 4 x 4 its bytes cannot make that large
    shown-larger.lyr    the layer at 3, 2, shown at 40 x 20

The pictures are stored as PNG (compression 8, the PNG file type code), grey, 8 bits, written with zlib.

    python3 make_placed_layers.py OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib


def png(width, height, grey):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\0" + bytes([grey]) * width for _ in range(height))
    head = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def record(x, y, offset, shown=(0, 0)):
    # Version 6: visible, box hidden, opaque (255), the place, not clipped, unlocked, no magnifier (rate 2,
    # style 0, source 1), normal operation, the width and height shown (0: the picture's own), no resampling, no
    # name, no user data, no mask, selectable, no outer part, then the picture's offset in two 32-bit halves.
    return (struct.pack("<BBiiiBBBdBBBiiBBiiBBB", 1, 0, 255, x, y, 0, 0, 0, 2.0, 0, 1, 0, shown[0], shown[1], 0, 0, 0,
                        0, 0, 1, 0)
            + struct.pack("<II", offset & 0xFFFFFFFF, offset >> 32))


def layers_file(x, y, shown=(0, 0)):
    pictures = [png(10, 10, 200), png(4, 4, 40)]
    header = b"VUVUZOZEDODOZ" + struct.pack("<iii", 6, 8, len(pictures))
    record_size = len(record(0, 0, 0))
    offset = len(header) + record_size * len(pictures)
    records = b""
    for place, size, picture in zip([(0, 0), (x, y)], [(0, 0), shown], pictures):
        records += record(place[0], place[1], offset, size)
        offset += len(picture)
    return header + records + b"".join(pictures)


def main():
    folder = sys.argv[1]
    for name, x, y in [("far-layer.lyr", 2147483000, 0), ("distant-layer.lyr", 8000, 8000), ("near-layer.lyr", 3, 2)]:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(layers_file(x, y))
    for name, shown in [("shown-huge.lyr", (8000, 8000)), ("shown-larger.lyr", (40, 20))]:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(layers_file(3, 2, shown))


main()
