#!/usr/bin/python3
"""Pillow's side of the peer comparison, with the command line of bench_peer_ops:

    pil_peer_ops.py <operation> <input> <output>

The input is decoded into memory first (a PNM picture, or the encoded bytes for the decoder); the timing covers the
operation alone, on a steady clock, and the result is written for the runner's checks. Pillow works on one thread.
"""
import io
import sys
import time

from PIL import Image, ImageFilter, ImageOps

WHITE = (255, 255, 255)

# Each operation on a decoded picture, giving a picture.
PICTURE_OPERATIONS = {
    "dilate": lambda im: im.filter(ImageFilter.MaxFilter(3)),
    "erode": lambda im: im.filter(ImageFilter.MinFilter(3)),
    "equalise": ImageOps.equalize,
    "rotate30": lambda im: im.rotate(30, Image.Resampling.BILINEAR, expand=True, fillcolor=WHITE),
    "median5": lambda im: im.filter(ImageFilter.MedianFilter(5)),
    "fastlinear-quarter": lambda im: im.reduce(4),
}


def main(argv):
    if len(argv) != 4:
        print("usage: pil_peer_ops.py <operation> <input> <output>", file=sys.stderr)
        return 2
    operation, source, target = argv[1:]
    if operation in PICTURE_OPERATIONS:
        picture = Image.open(source)
        picture.load()
        start = time.perf_counter()
        result = PICTURE_OPERATIONS[operation](picture)
        seconds = time.perf_counter() - start
        result.save(target, format="PPM")
    elif operation == "jpeg-encode":
        picture = Image.open(source)
        picture.load()
        out = io.BytesIO()
        start = time.perf_counter()
        picture.save(out, format="JPEG", quality=80, subsampling="4:2:0", optimize=False)
        seconds = time.perf_counter() - start
        with open(target, "wb") as f:
            f.write(out.getvalue())
    elif operation == "jpeg-decode":
        with open(source, "rb") as f:
            encoded = f.read()
        start = time.perf_counter()
        picture = Image.open(io.BytesIO(encoded))
        picture.load()
        seconds = time.perf_counter() - start
        picture.save(target, format="PPM")
    else:
        print("pil_peer_ops.py: unknown operation " + operation, file=sys.stderr)
        return 2
    print("seconds %.6f" % seconds)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
