#!/usr/bin/env python3
"""Writes the load-budget fixtures byte by byte from each format's public layout (see MAKE.txt). For every format
that holds more than one picture, two files of the same count:

    <fmt>-fan-out.<ext>   tables that name the same few bytes again and again, each name a large picture
    <fmt>-honest.<ext>    as many small pictures, each with data of its own

    python3 make_load_budget.py OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_rgba(width, height, value):
    """A PNG of 8-bit RGBA, every sample Value."""
    rows = b"".join(b"\0" + bytes([value]) * (width * 4) for _ in range(height))
    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


# TIFF: little-endian, 8-bit grey pages (photometric 1), each directory of seven entries; the chain of
# directories in file order.
def tiff(pages):
    """Pages: a list of (width, height, compression, strip bytes); equal strips are stored once."""
    out = bytearray(b"II*\0" + struct.pack("<I", 0))
    strips = {}
    for _, _, _, data in pages:
        if data not in strips:
            strips[data] = len(out)
            out += data
            if len(out) % 2:
                out += b"\0"
    first = len(out)
    struct.pack_into("<I", out, 4, first)
    for n, (width, height, compression, data) in enumerate(pages):
        entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, compression), (262, 3, 1),
                   (273, 4, strips[data]), (279, 4, len(data))]
        following = len(out) + 2 + 12 * len(entries) + 4
        out += struct.pack("<H", len(entries))
        for tag, kind, value in entries:
            out += struct.pack("<HHI", tag, kind, 1)
            out += struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<I", following if n + 1 < len(pages) else 0)
    return bytes(out)


# PCX and DCX: an 8-bit page of one plane, run-length rows (runs of at most 63), the 256-colour grey palette after
# the 0x0C marker; a DCX file is its magic number, the page offsets and a zero.
def pcx(width, height, value):
    head = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, width - 1, height - 1, 72, 72) + bytes(48)
    head += struct.pack("<BBHHHH", 0, 1, width + width % 2, 1, 0, 0) + bytes(54)
    row = bytearray()
    left = width + width % 2
    while left > 0:
        run = min(left, 63)
        row += bytes([0xC0 | run, value])
        left -= run
    palette = b"".join(bytes([i, i, i]) for i in range(256))
    return head + bytes(row) * height + b"\x0c" + palette


def dcx(pages):
    """Pages: the PCX files in page order; equal pages are stored once."""
    table = 4 + 4 * (len(pages) + 1)
    stored, offsets, body = {}, [], bytearray()
    for page in pages:
        if page not in stored:
            stored[page] = table + len(body)
            body += page
        offsets.append(stored[page])
    return struct.pack("<I", 987654321) + b"".join(struct.pack("<I", o) for o in offsets) + b"\0\0\0\0" + bytes(body)


# ICO and CUR: the directory (type 1 icons, 2 cursors) and one 16-byte entry per picture, each naming a PNG.
def icons(kind, pictures):
    """Pictures: a list of (width, height, PNG bytes); equal PNGs are stored once."""
    table = 6 + 16 * len(pictures)
    stored, entries, body = {}, bytearray(), bytearray()
    for width, height, data in pictures:
        if data not in stored:
            stored[data] = table + len(body)
            body += data
        hot = (0, 0) if kind == 2 else (1, 32)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, hot[0], hot[1], len(data), stored[data])
    return struct.pack("<HHH", 0, kind, len(pictures)) + bytes(entries) + bytes(body)


def icons_stated(kind, count, pictures):
    """An icon directory whose header states Count entries while the file holds those of Pictures alone."""
    data = icons(kind, pictures)
    return data[:4] + struct.pack("<H", count) + data[6:]


# GIF: a logical screen with a two-colour global table, each frame behind a graphic control block (disposal 1,
# delay 10) and coded with LZW at a minimum code size of 2, a clear code after every two pixels so that every code
# keeps 3 bits.
def gif_frame(width, height):
    codes = []
    pixels = width * height
    for i in range(pixels):
        if i % 2 == 0:
            codes.append(4)
        codes.append(i % 2)
    codes.append(5)
    bits, count, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    control = b"\x21\xf9\x04" + struct.pack("<BHB", 1 << 2, 10, 0) + b"\0"
    return control + b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + blocks + b"\0"


def gif(screen, frame, frames):
    head = b"GIF89a" + struct.pack("<HHBBB", screen, screen, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    return head + gif_frame(frame, frame) * frames + b"\x3b"


# DICOM: the preamble, "DICM", the transfer syntax in group 2, then an explicit little-endian data set of 8-bit
# MONOCHROME2 frames.
def element(group, number, vr, value):
    if vr in (b"OB", b"OW", b"SQ", b"UN"):
        return struct.pack("<HH", group, number) + vr + b"\0\0" + struct.pack("<I", value[0]) + value[1]
    if len(value) % 2:
        value += b"\0" if vr in (b"UI", b"OB") else b" "
    return struct.pack("<HH", group, number) + vr + struct.pack("<H", len(value)) + value


def dicom(syntax, rows, columns, frames, pixel_element):
    meta = element(2, 0x10, b"UI", syntax)
    data = (element(0x28, 0x02, b"US", struct.pack("<H", 1)) + element(0x28, 0x04, b"CS", b"MONOCHROME2") +
            element(0x28, 0x08, b"IS", str(frames).encode()) + element(0x28, 0x10, b"US", struct.pack("<H", rows)) +
            element(0x28, 0x11, b"US", struct.pack("<H", columns)) +
            element(0x28, 0x100, b"US", struct.pack("<H", 8)) + element(0x28, 0x101, b"US", struct.pack("<H", 8)) +
            element(0x28, 0x102, b"US", struct.pack("<H", 7)) + element(0x28, 0x103, b"US", struct.pack("<H", 0)))
    return bytes(128) + b"DICM" + meta + data + pixel_element


def dicom_native(rows, columns, frames, stored=None):
    """Stored: the frames whose pixels the file holds (all when None); the count says Frames."""
    stored = frames if stored is None else stored
    pixels = bytes((f * 7 + i) % 256 for f in range(stored) for i in range(rows * columns))
    return dicom(b"1.2.840.10008.1.2.1", rows, columns, frames, element(0x7FE0, 0x10, b"OB", (len(pixels), pixels)))


def dicom_one_fragment(rows, columns, frames):
    """Run-length frames: an empty offset table and a single fragment, so that every frame names the same one."""
    row = b"\x81\x00" * (columns // 128)
    segment = row * rows
    fragment = struct.pack("<I", 1) + struct.pack("<I", 64) + bytes(56) + segment
    item = lambda body: struct.pack("<HHI", 0xFFFE, 0xE000, len(body)) + body
    encapsulated = item(b"") + item(fragment) + struct.pack("<HHI", 0xFFFE, 0xE0DD, 0)
    return dicom(b"1.2.840.10008.1.2.5", rows, columns, frames,
                 element(0x7FE0, 0x10, b"OB", (0xFFFFFFFF, encapsulated)))


# PSD: version 1, RGB (mode 3), 8 bits, a canvas of Side x Side with its merged picture raw at the end; the layer
# records (name empty, no mask, no blending ranges), then each layer's channels.
def psd(layers, side=8):
    """Layers: a list of (width, height, channels), channels a list of (id, stored bytes)."""
    records, channels = bytearray(), bytearray()
    for width, height, stored in layers:
        records += struct.pack(">iiiiH", 0, 0, height, width, len(stored))
        for cid, data in stored:
            records += struct.pack(">hI", cid, len(data))
            channels += data
        records += b"8BIMnorm" + struct.pack(">BBBB", 255, 0, 0, 0)
        extra = struct.pack(">II", 0, 0) + b"\0\0\0\0"
        records += struct.pack(">I", len(extra)) + extra
    info = struct.pack(">h", len(layers)) + bytes(records) + bytes(channels)
    if len(info) % 2:
        info += b"\0"
    section = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)
    head = b"8BPS" + struct.pack(">H", 1) + bytes(6) + struct.pack(">HIIHH", 3, side, side, 8, 3)
    merged = struct.pack(">H", 0) + bytes(i % 251 for i in range(side * side)) * 3
    return head + struct.pack(">I", 0) + struct.pack(">I", 0) + struct.pack(">I", len(section)) + section + merged


def raw_channel(width, height, value):
    return struct.pack(">H", 0) + bytes([value]) * (width * height)


# Layers files: the header ("VUVUZOZEDODOZ", version 6, compression 8: pictures stored as PNG), one 57-byte record a
# layer (visible, opaque, at 0, 0, shown at the picture's own size), then the PNG files, grey 8-bit.
def png_grey(width, height, grey):
    rows = b"".join(b"\0" + bytes([grey]) * width for _ in range(height))
    head = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def layers_file(pictures, at=0):
    """Pictures: the PNG of each layer in order; equal ones are stored once. At: where the file starts in its stream,
    since the records give each picture's place in the stream."""
    header = b"VUVUZOZEDODOZ" + struct.pack("<iii", 6, 8, len(pictures))
    table = at + len(header) + 57 * len(pictures)
    stored, records, body = {}, bytearray(), bytearray()
    for picture in pictures:
        if picture not in stored:
            stored[picture] = table + len(body)
            body += picture
        offset = stored[picture]
        records += struct.pack("<BBiiiBBBdBBBiiBBiiBBB", 1, 0, 255, 0, 0, 0, 0, 0, 2.0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                               0)
        records += struct.pack("<II", offset & 0xFFFFFFFF, offset >> 32)
    return header + bytes(records) + bytes(body)


# Files of layers and objects: the 32-bit place of the objects, the layers file, then the objects: those of
# tests/data/viewer_files/both.all (one box), taken from the place its first four bytes give.
def layers_and_objects(pictures, objects):
    layers = layers_file(pictures, 4)
    return struct.pack("<i", 4 + len(layers)) + layers + objects


# JPEG: baseline, one 8-bit grey component, a quantisation table of ones. Each 8 x 8 block is its DC difference
# (category code, then the value's bits) and the end-of-block code; the Huffman tables hold only the codes used.
def jpeg_grey(width, height, grey, dc_lengths, ac_eob_length=1):
    """Every block of the picture Grey; DC_Lengths: the DC table's code length for each category from 0."""
    def marker(code, body):
        return struct.pack(">BBH", 0xFF, code, len(body) + 2) + body

    def codes(lengths):
        """Canonical Huffman codes for the symbols 0.. of the given lengths (in order of length, as stored)."""
        result, code, last = {}, 0, 0
        for symbol, length in sorted(enumerate(lengths), key=lambda item: item[1]):
            code <<= length - last
            result[symbol] = (code, length)
            code, last = code + 1, length
        return result

    def table(kind, lengths, symbols):
        counts = [sum(1 for length in lengths if length == n) for n in range(1, 17)]
        order = [symbols[i] for i, _ in sorted(enumerate(lengths), key=lambda item: item[1])]
        return bytes([kind]) + bytes(counts) + bytes(order)

    dc = codes(dc_lengths)
    bits = []
    previous = 0
    value = 8 * (grey - 128)  # the DC coefficient of a flat block, quantised by 1
    for _ in range(((width + 7) // 8) * ((height + 7) // 8)):
        difference, previous = value - previous, value
        category = abs(difference).bit_length()
        code, length = dc[category]
        bits += [(code >> i) & 1 for i in reversed(range(length))]
        stored = difference if difference >= 0 else difference + (1 << category) - 1
        bits += [(stored >> i) & 1 for i in reversed(range(category))]
        bits += [0] * ac_eob_length  # the end of block: the AC table's one code, all zeros
    bits += [1] * (-len(bits) % 8)
    data = bytearray()
    for i in range(0, len(bits), 8):
        byte = int("".join(map(str, bits[i:i + 8])), 2)
        data += b"\xff\x00" if byte == 0xFF else bytes([byte])
    return (b"\xff\xd8" + marker(0xDB, b"\0" + bytes([1]) * 64) +
            marker(0xC0, struct.pack(">BHHBBBB", 8, height, width, 1, 1, 0x11, 0)) +
            marker(0xC4, table(0x00, dc_lengths, list(range(len(dc_lengths)))) + table(0x10, [ac_eob_length], [0])) +
            marker(0xDA, struct.pack(">BBBBBB", 1, 1, 0x00, 0, 63, 0)) + bytes(data) + b"\xff\xd9")


# AVI: a RIFF file of one motion-JPEG video stream at 10 frames a second: the header list ("avih", then the stream
# list of "strh" and a bitmap-header "strf"), the movie list of "00dc" chunks, and the "idx1" index, one entry a
# frame, each chunk's place counted from the movie list's type code.
def riff(code, data):
    return code + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def avi(width, height, frames):
    """Frames: the JPEG of each frame in order; equal ones are stored once and indexed again."""
    stored, movie = {}, bytearray()
    for frame in frames:
        if frame not in stored:
            stored[frame] = 4 + len(movie)
            movie += riff(b"00dc", frame)
    index = b"".join(struct.pack("<4sIII", b"00dc", 0x10, stored[frame], len(frame)) for frame in frames)
    largest = max(len(frame) for frame in frames)
    main = struct.pack("<IIIIIIIIII", 100000, 0, 0, 0x10, len(frames), 0, 1, largest, width, height) + bytes(16)
    stream = struct.pack("<4s4sIHHIIIIIIiIhhhh", b"vids", b"MJPG", 0, 0, 0, 0, 1, 10, 0, len(frames), largest, -1, 0,
                         0, 0, width, height)
    format = struct.pack("<IiiHH4sIiiII", 40, width, height, 1, 24, b"MJPG", width * height * 3, 0, 0, 0, 0)
    headers = riff(b"LIST", b"hdrl" + riff(b"avih", main) + riff(b"LIST", b"strl" + riff(b"strh", stream) +
                                                                   riff(b"strf", format)))
    body = headers + riff(b"LIST", b"movi" + bytes(movie)) + riff(b"idx1", index)
    return riff(b"RIFF", b"AVI " + body)


def main():
    folder = sys.argv[1]
    both = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "viewer_files", "both.all"), "rb").read()
    objects = both[struct.unpack("<i", both[:4])[0]:]
    big_strip = zlib.compress(bytes(2048 * 2048), 9)
    small_pcx = [pcx(8, 8, 16 + n) for n in range(200)]
    files = {
        "tiff-fan-out.tif": tiff([(2048, 2048, 8, big_strip)] * 30),
        "tiff-honest.tif": tiff([(8, 8, 1, bytes([n]) * 64) for n in range(30)]),
        "dcx-fan-out.dcx": dcx([pcx(512, 512, 0)] * 200),
        "dcx-honest.dcx": dcx(small_pcx),
        "ico-fan-out.ico": icons(1, [(256, 256, png_rgba(256, 256, 0))] * 100),
        "ico-honest.ico": icons(1, [(8, 8, png_rgba(8, 8, n)) for n in range(100)]),
        "cur-fan-out.cur": icons(2, [(256, 256, png_rgba(256, 256, 0))] * 200),
        "cur-honest.cur": icons(2, [(8, 8, png_rgba(8, 8, n)) for n in range(200)]),
        "gif-fan-out.gif": gif(512, 1, 20),
        "gif-honest.gif": gif(8, 8, 20),
        "dicom-fan-out.dcm": dicom_one_fragment(256, 256, 400),
        "dicom-honest.dcm": dicom_native(8, 8, 400),
        # Every other record stores no channel at all; the others one channel of its compression word alone.
        "psd-fan-out.psd": psd([(1000, 1000, [] if n % 2 else [(0, struct.pack(">H", 0))]) for n in range(200)], 32),
        "psd-honest.psd": psd([(8, 8, [(c, raw_channel(8, 8, n)) for c in range(3)]) for n in range(200)]),
        "lyr-fan-out.lyr": layers_file([png_grey(1000, 1000, 0)] * 50),
        "lyr-honest.lyr": layers_file([png_grey(4, 4, n) for n in range(50)]),
        "all-fan-out.all": layers_and_objects([png_grey(1000, 1000, 0)] * 50, objects),
        "all-honest.all": layers_and_objects([png_grey(4, 4, n) for n in range(50)], objects),
        # Two bits a block (DC difference 0, end of block), the smallest a JPEG can be; honest frames' blocks take
        # any grey.
        # A count far beyond the bytes: the data set states 2^31 - 1 frames of 8 x 8 and holds two; the icon
        # directory states 65,535 entries and holds 300 (its first 256 read whole), all naming one PNG.
        "dicom-stated.dcm": dicom_native(8, 8, 2147483647, 2),
        "ico-stated.ico": icons_stated(1, 65535, [(8, 8, png_rgba(8, 8, 7))] * 300),
        # Many tiny pages: 300,000 frames of 1 x 1 whose pixels the file does not hold (a cut file's missing
        # pixels read as zero).
        "dicom-tiny.dcm": dicom_native(1, 1, 300000, 2),
        "avi-fan-out.avi": avi(512, 512, [jpeg_grey(512, 512, 128, [1])] * 50),
        "avi-honest.avi": avi(8, 8, [jpeg_grey(8, 8, 5 * n, [4] * 12) for n in range(50)]),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
