#!/usr/bin/env python3
"""Writes private-pages-ii.tif and private-pages-mm.tif: two-page TIFF files holding the data a rewrite of a
page must carry without understanding it, laid out by hand from the public descriptions of TIFF 6.0, Exif 2.3 and
the Canon maker note (an IFD whose value offsets count from the TIFF header).

Page 0, an 8x6 RGB picture (one uncompressed strip), made by "Canon":
  - an Exif IFD (ExifVersion, DateTimeOriginal, FlashpixVersion, ColorSpace) whose MakerNote
    is a Canon-style IFD: CanonImageType (0x0006), CanonFirmwareVersion (0x0007), OwnerName (0x0009) as ASCII
    values stored after the IFD, SerialNumber (0x000c) inline; its offsets count from the TIFF header. The
    little-endian file ends the note with the 8-byte footer "II*\\0" + the note's own offset, the big-endian one
    has none.
  - a KodakIFD (0x8290, a plain LONG pointer) to a private IFD of two entries: 0xfa00 SHORT 7 and 0xfa01 ASCII
    "Quill Kodak data" (stored outside its entry).
Page 1, an 8x8 old-style JPEG page (Compression 6): the whole JPEG interchange stream in JPEGInterchangeFormat
(513/514), its strip the scan data inside it, JPEGProc 1 and YCbCrSubSampling 2,2 (as this library's old-style
JPEG writer lays it out), at 72 dpi.

Run in this folder: python3 make_private_pages.py (needs cjpeg, from libjpeg-turbo-progs).
"""
import struct
import subprocess

ASCII, SHORT, LONG, RATIONAL, UNDEFINED = 2, 3, 4, 5, 7
TYPE_SIZE = {ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1}


def jpeg_bytes():
    width, height = 8, 8
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            pixels += bytes((x * 30, y * 30, 200))
    ppm = b"P6\n%d %d\n255\n" % (width, height) + bytes(pixels)
    return subprocess.run(["cjpeg", "-quality", "90", "-sample", "2x2", "-baseline"], input=ppm,
                          stdout=subprocess.PIPE, check=True).stdout


class Tiff:
    def __init__(self, big):
        self.e = ">" if big else "<"
        self.data = bytearray(b"MM\0*" if big else b"II*\0") + bytearray(4)

    def pack(self, fmt, *values):
        return struct.pack(self.e + fmt, *values)

    def align(self):
        if len(self.data) % 2:
            self.data += b"\0"

    def append(self, block):
        self.align()
        at = len(self.data)
        self.data += block
        return at

    def values(self, type_, values):
        if type_ in (ASCII, UNDEFINED):
            return bytes(values)
        if type_ == SHORT:
            return b"".join(self.pack("H", v) for v in values)
        if type_ == LONG:
            return b"".join(self.pack("I", v) for v in values)
        return b"".join(self.pack("II", *v) for v in values)

    def entries(self, entries, base):
        """The table of a directory at base: entries are (tag, type, values); values of more than 4 bytes are
        laid out after the table, and returned as the bytes that follow it."""
        count = len(entries)
        after = base + 2 + 12 * count + 4
        table, blocks, self.placed = self.pack("H", count), bytearray(), {}
        for tag, type_, values in sorted(entries):
            raw = self.values(type_, values)
            n = len(raw) // TYPE_SIZE[type_]
            if len(raw) <= 4:
                field = raw + bytes(4 - len(raw))
            else:
                if (after + len(blocks)) % 2:
                    blocks += b"\0"
                field = self.pack("I", after + len(blocks))
                self.placed[tag] = after + len(blocks)
                blocks += raw
            table += self.pack("HHI", tag, type_, n) + field
        return table + self.pack("I", 0), blocks

    def directory(self, entries):
        self.align()
        at = len(self.data)
        table, blocks = self.entries(entries, at)
        self.data += table + blocks
        return at

    def link(self, field_at, value):
        self.data[field_at:field_at + 4] = self.pack("I", value)


def text(s, size=None):
    raw = s.encode() + b"\0"
    return raw + bytes(size - len(raw)) if size else raw


def maker_note(t, at, footer):
    table, blocks = t.entries([
        (0x0006, ASCII, text("Quill Canon JPEG")),
        (0x0007, ASCII, text("Firmware Version 1.0.4")),
        (0x0009, ASCII, text("Quill Owner", 32)),
        (0x000c, LONG, [1234567]),
    ], at)
    note = table + blocks
    if footer:
        note += (b"II*\0" if t.e == "<" else b"MM\0*") + t.pack("I", at)
    return note


def build(big):
    t = Tiff(big)
    strip = t.append(bytes(v for y in range(6) for x in range(8) for v in (x * 30, y * 40, 90)))
    kodak = t.directory([(0xfa00, SHORT, [7]), (0xfa01, ASCII, text("Quill Kodak data"))])
    exif_entries = [
        (0x9000, UNDEFINED, b"0230"),
        (0x9003, ASCII, text("2024:05:06 07:08:09")),
        (0xa000, UNDEFINED, b"0100"),
        (0xa001, SHORT, [1]),
    ]
    # The maker note's offsets depend on where it lands: laid out once to find its place, then for real.
    t.align()
    exif_at = len(t.data)
    size = len(maker_note(t, 0, not big))
    t.entries(exif_entries + [(0x927c, UNDEFINED, bytes(size))], exif_at)
    note = maker_note(t, t.placed[0x927c], not big)
    assert t.directory(exif_entries + [(0x927c, UNDEFINED, note)]) == exif_at
    page0 = t.directory([
        (256, SHORT, [8]), (257, SHORT, [6]), (258, SHORT, [8, 8, 8]), (259, SHORT, [1]), (262, SHORT, [2]),
        (271, ASCII, text("Canon")), (272, ASCII, text("Quill EOS")), (273, LONG, [strip]), (277, SHORT, [3]),
        (278, SHORT, [6]), (279, LONG, [144]), (282, RATIONAL, [(72, 1)]), (283, RATIONAL, [(72, 1)]),
        (296, SHORT, [2]), (0x8290, LONG, [kodak]), (0x8769, LONG, [exif_at]),
    ])
    jpeg = jpeg_bytes()
    jpeg_at = t.append(jpeg)
    scan = jpeg.index(b"\xff\xda")
    page1 = t.directory([
        (256, SHORT, [8]), (257, SHORT, [8]), (258, SHORT, [8, 8, 8]), (259, SHORT, [6]), (262, SHORT, [6]),
        (273, LONG, [jpeg_at + scan]), (277, SHORT, [3]), (278, SHORT, [8]), (279, LONG, [len(jpeg) - scan]),
        (282, RATIONAL, [(72, 1)]), (283, RATIONAL, [(72, 1)]), (296, SHORT, [2]), (512, SHORT, [1]),
        (513, LONG, [jpeg_at]), (514, LONG, [len(jpeg)]), (530, SHORT, [2, 2]),
    ])
    t.link(4, page0)
    count = struct.unpack(t.e + "H", t.data[page0:page0 + 2])[0]
    t.link(page0 + 2 + 12 * count, page1)
    return bytes(t.data)


for big, name in ((False, "private-pages-ii.tif"), (True, "private-pages-mm.tif")):
    with open(name, "wb") as f:
        f.write(build(big))
