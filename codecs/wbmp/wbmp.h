// Wireless bitmaps of type 0 (file type 16, "WBMP"): a reader and a writer; there is no signature test.
#pragma once

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TIOParamsVals;

// Reads one picture as cv1g (a set bit white). The width and height are the low bytes of the stored values, so
// a picture is at most 255 x 255 pixels and its rows are read at that width. Fails through the abort flag, with
// the parameters unchanged, when the type or the fixed header is not 0 or the width or height is 0.
void WBMPReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview);

// Writes a 1-bit copy of the picture; a side above 255 pixels is cut (the top-left part kept) to a box of at
// most 255 x 255 with the picture's proportions. The caller's picture is never changed. A short write sets the
// abort flag and stops the writer.
void WBMPWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
