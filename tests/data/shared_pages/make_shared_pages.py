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


BLOCK_LENGTH = 500 * 1024
BLOCK_FILE = 1024 * 1024
SIDE = 32


def tiff_shared_block(tag, kind, block):
    """Little-endian TIFF of SIDE x SIDE 8-bit grey pages, each with its own raw strip, every page naming one block
    (tag, of type kind, its count in values of that type), enough pages for the file to reach BLOCK_FILE bytes."""
    unit = {1: 1, 4: 4, 7: 1}[kind]
    block = block + bytes(-len(block) % unit)
    strip = SIDE * SIDE
    entries_per_page = 10
    page_bytes = strip + 2 + 12 * entries_per_page + 4
    pages = (BLOCK_FILE - 8 - len(block)) // page_bytes
    out = bytearray(b"II*\0" + struct.pack("<I", 0))
    block_at = len(out)
    out += block
    strips = []
    for n in range(pages):
        strips.append(len(out))
        out += bytes([n * 7 % 256]) * strip
    struct.pack_into("<I", out, 4, len(out))
    for n in range(pages):
        entries = sorted([(256, 4, 1, SIDE), (257, 4, 1, SIDE), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
                          (273, 4, 1, strips[n]), (277, 3, 1, 1), (278, 4, 1, SIDE), (279, 4, 1, strip),
                          (tag, kind, len(block) // unit, block_at)])
        following = len(out) + 2 + 12 * len(entries) + 4
        out += struct.pack("<H", len(entries))
        for number, entry_kind, count, value in entries:
            out += struct.pack("<HHI", number, entry_kind, count)
            out += struct.pack("<HH", value, 0) if entry_kind == 3 else struct.pack("<I", value)
        out += struct.pack("<I", following if n + 1 < pages else 0)
    return bytes(out)


def text_of(length):
    """Printable text of the given length."""
    line = b"Quillmere keeps a block that every page names once. "
    return (line * (length // len(line) + 1))[:length]


def xmp_packet():
    """An XMP packet of BLOCK_LENGTH bytes: the packet wrapper around one description whose text fills it."""
    head = (b"<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
            b"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
            b"xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:description>")
    tail = b"</dc:description></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>"
    return head + text_of(BLOCK_LENGTH - len(head) - len(tail)) + tail


def iptc_datasets():
    """IPTC-IIM datasets of BLOCK_LENGTH bytes or so: the record version 2:00, a headline 2:105 and a caption
    2:120 in the extended length form (0x8004, then four length bytes)."""
    version = b"\x1c\x02\x00\x00\x02\x00\x02"
    headline = b"Shared"
    out = version + b"\x1c\x02\x69" + struct.pack(">H", len(headline)) + headline
    caption = text_of(BLOCK_LENGTH - len(out) - 9)
    return out + b"\x1c\x02\x78\x80\x04" + struct.pack(">I", len(caption)) + caption


def icc_profile():
    """A version 2 grey display profile of BLOCK_LENGTH bytes: the 128-byte header, a tag table of two tags, the
    description ('desc', textDescriptionType) and one private tag ('qmbk', dataType of binary data) that fills
    the profile."""
    description = b"Shared grey\0"
    desc = (b"desc" + bytes(4) + struct.pack(">I", len(description)) + description + bytes(4) + bytes(4) +
            bytes(2) + bytes(1) + bytes(67))
    desc += bytes(-len(desc) % 4)
    table_at = 128
    desc_at = table_at + 4 + 2 * 12
    data_at = desc_at + len(desc)
    data = b"data" + bytes(4) + struct.pack(">I", 1) + text_of(BLOCK_LENGTH - data_at - 12)
    header = bytearray(128)
    struct.pack_into(">I", header, 0, BLOCK_LENGTH)
    header[8:12] = bytes([2, 0x10, 0, 0])
    header[12:16] = b"mntr"
    header[16:20] = b"GRAY"
    header[20:24] = b"XYZ "
    struct.pack_into(">6H", header, 24, 2024, 5, 6, 7, 8, 9)
    header[36:40] = b"acsp"
    struct.pack_into(">3i", header, 68, 63190, 65536, 54061)  # the D50 illuminant in s15.16
    table = struct.pack(">I", 2) + b"desc" + struct.pack(">II", desc_at, len(desc)) + b"qmbk" + \
        struct.pack(">II", data_at, len(data))
    return bytes(header) + table + desc + data


def annotation_block():
    """An annotation block: the default mark's group and index, then one typed text mark (type 7) whose text fills
    the block to BLOCK_LENGTH bytes or so (see ../imaging_annot/MAKE.txt for the records)."""
    def i32(*values):
        return b"".join(struct.pack("<i", v) for v in values)

    def named(record, name, data):
        return i32(record, 12) + name.ljust(8, b"\0") + i32(len(data)) + data

    attributes = bytearray(164)
    attributes[0:4] = i32(7)
    attributes[4:20] = i32(0, 0, 30, 10)
    attributes[48:52] = i32(12)
    attributes[64:68] = i32(400)
    attributes[76:80] = b"Sans"
    out = i32(0, 1) + named(2, b"OiGroup", b"0\0") + named(2, b"OiIndex", b"1\0")
    out += i32(5, 164) + bytes(attributes)
    text = text_of(BLOCK_LENGTH - len(out) - 20 - 16 - 1)
    return out + named(6, b"OiAnText", i32(0, 1000, 96, len(text)) + text + b"\0")


def dicom_shared_element():
    """Explicit VR little endian DICOM of FRAMES 4 x 4 8-bit MONOCHROME2 frames, the image's elements preceded by
    one private element (0009,1010) of VR OB and DICOM_ELEMENT bytes, which every frame's read meets."""
    frames = 320
    def element(group, number, vr, value):
        head = struct.pack("<HH", group, number) + vr
        if vr in (b"OB", b"OW", b"UN", b"UT"):
            return head + bytes(2) + struct.pack("<I", len(value)) + value
        return head + struct.pack("<H", len(value)) + value
    def us(value):
        return struct.pack("<H", value)
    out = bytes(128) + b"DICM"
    out += element(2, 0x10, b"UI", b"1.2.840.10008.1.2.1\0")
    out += element(9, 0x1010, b"OB", text_of(DICOM_ELEMENT))
    count = str(frames).encode()
    count += b" " * (len(count) % 2)
    for number, vr, value in [(0x02, b"US", us(1)), (0x04, b"CS", b"MONOCHROME2 "), (0x08, b"IS", count),
                              (0x10, b"US", us(4)), (0x11, b"US", us(4)), (0x100, b"US", us(8)),
                              (0x101, b"US", us(8)), (0x102, b"US", us(7)), (0x103, b"US", us(0))]:
        out += element(0x28, number, vr, value)
    pixels = bytes((n * 5 + i) % 256 for n in range(frames) for i in range(16))
    return out + element(0x7FE0, 0x10, b"OB", pixels)


DICOM_ELEMENT = 200 * 1024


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
        "tiff-shared-xmp.tif": tiff_shared_block(700, 1, xmp_packet()),
        "tiff-shared-iptc.tif": tiff_shared_block(33723, 4, iptc_datasets()),
        "tiff-shared-icc.tif": tiff_shared_block(34675, 7, icc_profile()),
        "tiff-shared-annotations.tif": tiff_shared_block(32932, 1, annotation_block()),
        "dicom-shared-element.dcm": dicom_shared_element(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
