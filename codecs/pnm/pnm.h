// Portable bitmaps, grey maps and pixmaps (file type 12, "PXM;PPM;PGM;PBM"): the signature test, the reader of
// the plain ("P1" to "P3") and binary ("P4" to "P6") forms, and the writer of the binary forms.
#pragma once

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TIOParamsVals;

// True when the stream starts with a magic "P1" to "P6" (header comments skipped) followed by a positive width
// and height. Reads at most 501 tokens and puts the position back.
bool TryPXM(TStream* Stream);

// Reads one picture at the stream's position. 1-bit files give cv1g (a set bit white); grey and 8-bit colour
// files give cv24RGB; "P6" files of 16 bits give cv48RGB when IsNativePixelFormat is set, else the high bytes
// in cv24RGB. The header's comments go to PXM_Comments. Samples of 8 bits or fewer are scaled from the file's
// maximum to 255. Fails through the abort flag: no magic, a width or height that is missing or below 1, a
// maximum that is missing or below 1 (for the formats that have one), a maximum above 65535, or a picture the
// stream cannot back. A raster cut short keeps the rows it holds (what is missing reads as 0) and sets the abort
// flag.
void PXMReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview);

// Writes "P4" for 1-bit pictures; "P5" (maximum 255) for BitsPerSample 8 and SamplesPerPixel 1 unless a
// palette (ColorMap, or a cv8p picture's own) holds a colour; "P6" with maximum 65535 for cv48RGB pictures and
// for BitsPerSample 16 with SamplesPerPixel 3; else "P6" with maximum 255. PXM_Comments go into the header. A
// picture in another pixel format than the case takes is converted on a copy; the caller's picture is never
// changed. A short write sets the abort flag and stops the writer.
void PXMWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
