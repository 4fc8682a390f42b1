#!/usr/bin/env python3
"""Byte edits that turn tool-made BMP files into the layouts no installed tool writes, and the corrupt fixtures.

Usage (from this folder; MAKE.txt lists every call):
  bmpedit.py topdown IN OUT            rows stored top-down, height negated
  bmpedit.py v5to40 IN OUT masks|none  a 124-byte header cut to 40 bytes, its bit-field masks kept behind it
                                       (compression 3) or dropped (compression 0)
  bmpedit.py v5cut IN OUT SIZE         a 124-byte header cut to SIZE bytes (56 or 108), masks kept inside it
  bmpedit.py os2v2 IN OUT              a 40-byte header grown to the 64-byte OS/2 2.x header
  bmpedit.py swap1 IN OUT              1-bit file: palette entries swapped and every bit inverted (same picture)
  bmpedit.py patch IN OUT OFFSET FMT V one little-endian field (struct format FMT) set to V
  bmpedit.py rle4 OUT                  a 7x5 RLE4 file with runs, absolute runs and a delta
  bmpedit.py rle8 OUT                  a 7x5 RLE8 file with runs, absolute runs and a delta
"""
import struct
import sys


def fields(b):
    size = struct.unpack_from('<I', b, 14)[0]
    offset = struct.unpack_from('<I', b, 10)[0]
    width, height = struct.unpack_from('<ii', b, 18)
    bits = struct.unpack_from('<H', b, 28)[0]
    return size, offset, width, height, bits


def set_file_size(b):
    struct.pack_into('<I', b, 2, len(b))
    return b


def topdown(b):
    size, offset, width, height, bits = fields(b)
    row = ((width * bits + 31) // 32) * 4
    rows = [b[offset + i * row: offset + (i + 1) * row] for i in range(height)]
    out = bytearray(b[:offset]) + b''.join(reversed(rows)) + b[offset + height * row:]
    struct.pack_into('<i', out, 22, -height)
    return out


def v5to40(b, keep_masks):
    size, offset, width, height, bits = fields(b)
    header = bytearray(b[14:14 + 40])
    struct.pack_into('<I', header, 0, 40)
    masks = b[14 + 40:14 + 52]
    struct.pack_into('<I', header, 16, 3 if keep_masks else 0)
    extra = masks if keep_masks else b''
    out = bytearray(b[:14]) + header + extra + b[offset:]
    struct.pack_into('<I', out, 10, 14 + 40 + len(extra))
    return set_file_size(out)


def v5cut(b, size):
    old, offset, width, height, bits = fields(b)
    header = bytearray(b[14:14 + size])
    struct.pack_into('<I', header, 0, size)
    out = bytearray(b[:14]) + header + b[14 + old:]
    struct.pack_into('<I', out, 10, offset - (old - size))
    return set_file_size(out)


def os2v2(b):
    size, offset, width, height, bits = fields(b)
    out = bytearray(b[:14 + 40]) + bytes(24) + b[14 + 40:]
    struct.pack_into('<I', out, 14, 64)
    struct.pack_into('<I', out, 10, offset + 24)
    return set_file_size(out)


def swap1(b):
    size, offset, width, height, bits = fields(b)
    out = bytearray(b)
    table = 14 + size
    out[table:table + 4], out[table + 4:table + 8] = b[table + 4:table + 8], b[table:table + 4]
    for i in range(offset, len(out)):
        out[i] ^= 0xFF
    return out


def build(bits, compression, palette, data):
    header = struct.pack('<IiiHHIIiiII', 40, 7, 5, 1, bits, compression, len(data), 2835, 2835, len(palette), 0)
    table = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 14 + len(header) + len(table)
    body = header + table + data
    return b'BM' + struct.pack('<IHHI', 14 + len(body), 0, 0, offset) + body


# Index 0 is black, so pixels a delta skips decode alike whether a decoder leaves them zero or index 0.
PALETTE16 = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255),
             (255, 255, 255), (128, 128, 128), (128, 0, 0), (0, 128, 0), (0, 0, 128), (128, 128, 0),
             (0, 128, 128), (128, 0, 128), (64, 32, 16)]


def rle4():
    data = bytes([
        7, 0x12, 0, 0,                                   # 1 2 1 2 1 2 1
        0, 5, 0x34, 0x56, 0x70, 0, 2, 0x88, 0, 0,        # absolute 3 4 5 6 7 (padded), run 8 8
        0, 2, 2, 0, 3, 0x99, 0, 0,                       # delta two right, run 9 9 9
        4, 0xAB, 3, 0xCD, 0, 0,                          # a b a b, c d c
        0, 7, 0xEF, 0x01, 0x23, 0x40, 0, 0,              # absolute e f 0 1 2 3 4 (even, no pad)
        0, 1])
    return build(4, 2, PALETTE16, data)


def rle8():
    data = bytes([
        7, 1, 0, 0,                                      # 1 x 7
        0, 3, 2, 3, 4, 0, 4, 5, 0, 0,                    # absolute 2 3 4 (padded), run 5 5 5 5
        1, 6, 0, 2, 3, 0, 2, 7, 0, 0,                    # 6, delta three right, run 7 7
        0, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0, 0,         # absolute of seven (padded)
        3, 15, 4, 14, 0, 0,                              # 15 15 15, 14 14 14 14
        0, 1])
    return build(8, 1, PALETTE16, data)


def main(argv):
    op = argv[1]
    if op in ('rle4', 'rle8'):
        out = rle4() if op == 'rle4' else rle8()
        open(argv[2], 'wb').write(out)
        return
    b = bytearray(open(argv[2], 'rb').read())
    if op == 'topdown':
        out = topdown(b)
    elif op == 'v5to40':
        out = v5to40(b, argv[4] == 'masks')
    elif op == 'v5cut':
        out = v5cut(b, int(argv[4]))
    elif op == 'os2v2':
        out = os2v2(b)
    elif op == 'swap1':
        out = swap1(b)
    elif op == 'patch':
        out = b
        struct.pack_into('<' + argv[5], out, int(argv[4], 0), int(argv[6], 0))
    else:
        raise SystemExit('unknown operation ' + op)
    open(argv[3], 'wb').write(out)


if __name__ == '__main__':
    main(sys.argv)
