#!/usr/bin/env python3
"""Writes two small metafiles by hand from the public record layouts, as fuzz seeds for the records the Inkscape
files do not use: text (8-bit and wide), fonts, clipping, saved states, arcs, chords, pies, rounded rectangles,
ellipses, hatched brushes, pixels and paths. Usage: make_record_seeds.py OUTPUT_FOLDER"""
import os
import struct
import sys

out = sys.argv[1]


def wmf():
    recs = []

    def rec(fn, *words):
        recs.append(struct.pack("<IH", 3 + len(words), fn) + struct.pack("<%dh" % len(words), *words))

    rec(0x0102, 2)                                    # SETBKMODE opaque
    rec(0x0201, 0x00FF, 0x0000)                       # SETBKCOLOR
    rec(0x0209, 0x0000, 0x0080)                       # SETTEXTCOLOR
    rec(0x02FA, 0, 3, 0, 0x00FF, 0)                   # CREATEPENINDIRECT, slot 0
    rec(0x012D, 0)
    rec(0x02FC, 2, 0x7F00, 0, 4)                      # CREATEBRUSHINDIRECT hatched cross, slot 1
    rec(0x012D, 1)
    face = b"Arial".ljust(32, b"\0")
    rec(0x02FB, -16, 0, 0, 0, 700, 1, 0, 0, *struct.unpack("<16h", face))  # CREATEFONTINDIRECT, slot 2
    rec(0x012D, 2)
    rec(0x001E)                                       # SAVEDC
    rec(0x0416, 90, 90, 10, 10)                       # INTERSECTCLIPRECT
    rec(0x0418, 80, 80, 20, 20)                       # ELLIPSE
    rec(0x061C, 20, 20, 60, 95, 5, 50)                # ROUNDRECT
    rec(0x0817, 50, 90, 10, 50, 90, 90, 10, 10)       # ARC
    rec(0x0830, 90, 50, 50, 90, 70, 70, 30, 30)       # CHORD
    rec(0x081A, 10, 50, 50, 90, 95, 95, 40, 40)       # PIE
    rec(0x0127, -1)                                   # RESTOREDC
    rec(0x041F, 0x00FF, 0x00FF, 5, 5)                 # SETPIXEL
    text = b"Metafile"
    rec(0x0521, len(text), *struct.unpack("<4h", text), 60, 5)          # TEXTOUT
    rec(0x0A32, 80, 5, len(text), 6, 0, 70, 90, 95, *struct.unpack("<4h", text))  # EXTTEXTOUT opaque, clipped
    rec(0x0415, 40, 40, 30, 30)                       # EXCLUDECLIPRECT
    rec(0x061D, 0x0021, 0x00F0, 20, 20, 30, 30)       # PATBLT
    rec(0x01F0, 2)
    body = b"".join(recs) + struct.pack("<IH", 3, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 100, 100, 96, 0)
    check = 0
    for (w,) in struct.iter_unpack("<H", placeable):
        check ^= w
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 3, max(len(r) for r in recs) // 2, 0)
    return placeable + struct.pack("<H", check) + header + body


def emf():
    recs = []

    def rec(kind, fmt="", *values):
        data = struct.pack("<" + fmt, *values) if fmt else b""
        data += b"\0" * (-len(data) % 4)
        recs.append(struct.pack("<II", kind, 8 + len(data)) + data)

    rec(17, "I", 8)                                   # SETMAPMODE anisotropic
    rec(9, "ii", 200, 200)                            # SETWINDOWEXTEX
    rec(11, "ii", 96, 96)                             # SETVIEWPORTEXTEX
    rec(39, "IIII", 1, 2, 0x00C000, 5)                # CREATEBRUSHINDIRECT hatched, handle 1
    rec(37, "I", 1)
    rec(38, "IIiiI", 2, 1, 3, 0, 0x0000FF)            # CREATEPEN dashed, handle 2
    rec(37, "I", 2)
    rec(33)                                           # SAVEDC
    rec(30, "iiii", 10, 10, 190, 190)                 # INTERSECTCLIPRECT
    rec(44, "iiiiii", 20, 20, 180, 120, 30, 30)       # ROUNDRECT
    rec(46, "iiiiiiii", 20, 20, 180, 180, 180, 100, 100, 20)  # CHORD
    rec(47, "iiiiiiii", 40, 40, 160, 160, 100, 160, 160, 100)  # PIE
    rec(34, "i", -1)                                  # RESTOREDC
    rec(36, "ffffffI", 0.9, 0.4, -0.4, 0.9, 20.0, 0.0, 4)  # MODIFYWORLDTRANSFORM, set
    rec(42, "iiii", 50, 50, 150, 100)                 # ELLIPSE (turned)
    rec(59)                                           # BEGINPATH
    rec(27, "ii", 10, 10)                             # MOVETOEX
    rec(88, "iiiiI" + "hh" * 3, 0, 0, 0, 0, 3, 60, 0, 120, 60, 190, 10)  # POLYBEZIERTO16
    rec(61)                                           # CLOSEFIGURE
    rec(60)                                           # ENDPATH
    rec(63, "iiii", 0, 0, 0, 0)                       # STROKEANDFILLPATH
    rec(36, "ffffffI", 1, 0, 0, 1, 0, 0, 1)           # MODIFYWORLDTRANSFORM, identity
    face = "Arial".encode("utf-16-le").ljust(64, b"\0")
    recs.append(struct.pack("<IIIiiiiiBBBBBBBB", 82, 104, 3, -24, 0, 0, 0, 400, 1, 1, 0, 0, 0, 0, 0, 0) + face)
    rec(37, "I", 3)
    rec(24, "I", 0x800000)                            # SETTEXTCOLOR
    rec(22, "I", 24)                                  # SETTEXTALIGN baseline
    text = "Wide text".encode("utf-16-le")
    rec(84, "iiiiIffiiIIIiiiiI", 0, 0, 0, 0, 1, 1, 1, 20, 150, len(text) // 2, 76, 4, 10, 120, 190, 190, 0)
    recs[-1] = recs[-1][:4] + struct.pack("<I", 76 + len(text) + (-len(text) % 4)) + recs[-1][8:] + text + b"\0" * (-len(text) % 4)
    rgn = struct.pack("<IIIIiiii", 32, 1, 1, 16, 0, 0, 40, 40) + struct.pack("<iiii", 0, 0, 40, 40)
    recs.append(struct.pack("<IIII", 75, 16 + len(rgn), len(rgn), 2) + rgn)  # EXTSELECTCLIPRGN or
    rec(75, "II", 0, 5)                               # EXTSELECTCLIPRGN reset
    body = b"".join(recs) + struct.pack("<IIIII", 14, 20, 0, 16, 20)
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, 88, 0, 0, 96, 96, 0, 0, 2540, 2540, 0x464D4520, 0x10000,
                         88 + len(body), len(recs) + 2, 4, 0, 0, 0, 0, 96, 96, 25, 25)
    return header + body


os.makedirs(out, exist_ok=True)
open(os.path.join(out, "records.wmf"), "wb").write(wmf())
open(os.path.join(out, "records.emf"), "wb").write(emf())
