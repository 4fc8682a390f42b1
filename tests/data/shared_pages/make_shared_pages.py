#!/usr/bin/env python3
"""Writes the fixtures of files whose pages share what they carry besides their pixels, byte by byte from each
format's public layout (see MAKE.txt).

    python3 make_shared_pages.py OUTPUT_FOLDER
"""
import os
import struct
import sys

PAGES = 64
COMMENT_LENGTH = 16384


def tiff_shared_exif():
    """Little-endian TIFF of PAGES 8 x 8 8-bit grey pages, each with its own raw strip, all pointing (tag 34665) at
    one Exif directory: ExifVersion "0230" and a UserComment of COMMENT_LENGTH bytes."""
    out = bytearray(b"II*\0" + struct.pack("<I", 0))
    comment = b"ASCII\0\0\0" + bytes((32 + i % 95) for i in range(COMMENT_LENGTH - 8))
    comment_at = len(out)
    out += comment
    exif_at = len(out)
    out += struct.pack("<H", 2)
    out += struct.pack("<HHI", 36864, 7, 4) + b"0230"
    out += struct.pack("<HHII", 37510, 7, len(comment), comment_at)
    out += struct.pack("<I", 0)
    strips = []
    for n in range(PAGES):
        strips.append(len(out))
        out += bytes([n * 3 % 256]) * 64
    struct.pack_into("<I", out, 4, len(out))
    for n in range(PAGES):
        entries = [(256, 4, 8), (257, 4, 8), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, strips[n]),
                   (277, 3, 1), (278, 4, 8), (279, 4, 64), (34665, 4, exif_at)]
        following = len(out) + 2 + 12 * len(entries) + 4
        out += struct.pack("<H", len(entries))
        for tag, kind, value in entries:
            out += struct.pack("<HHI", tag, kind, 1)
            out += struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<I", following if n + 1 < PAGES else 0)
    return bytes(out)


def gif_comment(frames):
    """GIF89a of FRAMES 1 x 1 frames on a 1 x 1 screen (a global table of black and white), each frame its graphic
    control block (delay 10) and one pixel coded at a minimum code size of 2: clear, the index, end (3 bits each).
    One comment extension, "one comment", stands before the first frame."""
    head = b"GIF89a" + struct.pack("<HHBBB", 1, 1, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    comment = b"\x21\xfe" + bytes([11]) + b"one comment" + b"\0"
    frame = (b"\x21\xf9\x04" + struct.pack("<BHB", 0, 10, 0) + b"\0" + b"\x2c" +
             struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02" + b"\x02\x44\x01" + b"\0")
    return head + comment + frame * frames + b"\x3b"


def main():
    folder = sys.argv[1]
    files = {
        "tiff-shared-exif.tif": tiff_shared_exif(),
        "gif-comment.gif": gif_comment(100),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
