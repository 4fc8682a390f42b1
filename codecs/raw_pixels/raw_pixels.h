// Pixel data without a header of its own (file type 21): the caller sets the picture's size and pixel format,
// and the parameters say how the bytes lie: BMPRAW_HeaderSize bytes to skip before them (reading only),
// BMPRAW_RowAlign (bits, a multiple of 8) for each stored row, BMPRAW_ChannelOrder for cv24RGB and cv48RGB
// pixels (coRGB: red first in the stream), and BMPRAW_Planes (interleaved, or one plane per channel for cv24RGB,
// cv48RGB and cvCMYK). Rows are stored top-down, 16-bit samples little-endian.
//
// Pixel formats: cv1g, cv8p, cv8g, cv16g, cv32f, cv24RGB, cv48RGB and cvCMYK; the others (cvCIELab, cv32RGB)
// are refused.
#pragma once

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TIOParamsVals;

// Reads into the picture as prepared. Fails through the abort flag when the picture is empty or in a refused
// format, the row alignment is not a multiple of 8, or the stream ends within the bytes to skip. Cut pixel data
// are no failure: what is missing reads as 0.
void CVRealRAWReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// Writes the picture in the layout the parameters give, each row's alignment padding as zero bytes, without
// changing the picture. Fails through the abort flag like the reader, and on a short write, which stops it.
void CVRealRAWWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
