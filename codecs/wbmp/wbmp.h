// Wireless bitmaps of type 0 (file type 16, "WBMP"): a reader and a writer; there is no signature test.
#pragma once

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TIOParamsVals;

// Reads one picture as cv1g (a set bit white). Fails through the abort flag, with the parameters unchanged, when
// the header is cut, the type or the fixed header is not 0, or the width or height is 0 or above 2^31 - 1; and
// with the parameters set and no picture when the stream cannot back the picture. A cut raster keeps the rows it
// holds (the rest black) and sets the abort flag.
void WBMPReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview);

// Writes a 1-bit copy of the picture at its full size. The caller's picture is never changed. A short write sets the
// abort flag and stops the writer.
void WBMPWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
