// PCX pictures (file type 4) and DCX, the multi-page container of PCX pages (file type 19).
#pragma once

#include <cstdint>

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TIOParamsVals;

// Reads a PCX whose data (header included) take Size bytes from the stream's position. 1 bit in 1 plane gives
// cv1g; 1-bit, 2-bit, 4-bit and 8-bit paletted pictures (the first 2, 4 or 16 colours of the header's palette,
// or the 256-colour palette), 3 planes of 8 bits and 4 planes (of 1 bit: a 4-bit index; of 8 bits: the first
// three as red, green and blue) give cv24RGB. A 256-colour picture takes its palette from the last 768 of the
// Size bytes. Fails through the abort flag: a header that is cut or not PCX, another layout of planes and bits,
// plane lines (BytesPerLine) too short for a row, a 256-colour picture of fewer than 896 bytes, or a picture or
// plane lines the stream cannot back. Data that end before the last row keep the rows decoded (the rest black)
// and set the abort flag.
void ReadPcxStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, int64_t Size, TProgressRec& Progress,
                   bool Preview);

// Writes at depth 1 (BitsPerSample 1), else BitsPerSample x SamplesPerPixel when that is 4 or 8 (quantised), else
// 24; pictures of 1 to 65536 pixels a side. Rows are always run-length encoded (encoding 1, the only one readers
// agree on), PCX_Compression notwithstanding. The caller's picture is never changed. A short write sets the abort
// flag and stops the writer.
void WritePcxStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// DCX: the magic 0x3ADE68B1, then page offsets (positions in the stream, so a DCX is expected at position 0) ended
// by a zero entry, at most 1024.

// True when the stream starts with the magic and every offset lies below the stream's size. Puts the position
// back.
bool CVDCXTryStream(TStream* Stream);
// The number of non-zero table entries after the first four bytes. Puts the position back.
int32_t CVDCXCountStream(TStream* Stream);
// Reads page DCX_ImageIndex (limited to the pages there are, and written back). No DCX magic, no page, or the page's
// offset past the stream's end: the abort flag; a later page past the end does not stop an earlier one.
void CVDCXReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview);
// Inserts the picture as page DCX_ImageIndex (at the end when it equals the page count); an empty stream becomes
// a one-page DCX. A non-empty stream that is not DCX, an index outside 0 .. the page count, or a failed write sets
// the abort flag and leaves the stream as it was.
void CVDCXInsertStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
// Removes page Index (limited to the pages there are); false, with the stream as it was, when it is not DCX.
bool CVDCXDeleteStream(TStream* Stream, int32_t Index);
