// Rows without stray bits: a reader that leaves part of a row unwritten (the bits past the last pixel, the
// padding to the row's 32-bit end, rows a cut file never reached) would hand whatever the memory held to every
// writer that saves the picture, so the same file would save to different bytes from run to run.
#pragma once

#include <cstdint>

class TCVBitmap;

namespace qm {

// Zeroes every row of the bitmap whole, padding included.
void ClearBitmapRows(TCVBitmap& Bitmap);

// Zeroes the bits of Row from bit UsedBits on, to the end of its RowBytes bytes (bits counted from each byte's
// high bit, as 1-bit and other sub-byte rows store their pixels).
void ClearBitsPast(uint8_t* Row, int64_t UsedBits, int64_t RowBytes);

// Zeroes, in every row, the bits past the last pixel to the row's end.
void ClearRowPadding(TCVBitmap& Bitmap);

} // namespace qm
