# Gives the second page of a little-endian TIFF a width of 0, which no reader can take.
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
ifd = struct.unpack_from('<I', data, 4)[0]
ifd = struct.unpack_from('<I', data, ifd + 2 + 12 * struct.unpack_from('<H', data, ifd)[0])[0]
for i in range(struct.unpack_from('<H', data, ifd)[0]):
    at = ifd + 2 + 12 * i
    tag, kind, count = struct.unpack_from('<HHI', data, at)
    if tag == 256 and count == 1:
        struct.pack_into('<I', data, at + 8, 0)
open(sys.argv[2], 'wb').write(data)
