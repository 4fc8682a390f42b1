// The PNG codec: the reader, the writer and the signature test over streams (file type 8).
#pragma once

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TCVMask;
class TIOParamsVals;

// Reads the PNG at the stream's position. Fills Width, Height, OriginalWidth, OriginalHeight, BitsPerSample
// (the file's depth), SamplesPerPixel, DpiX and DpiY (the defaults without a resolution in metres), ColorMap
// for palette files, PNG_Interlaced, PNG_Background (when the file has one) and the text chunks in
// PNG_TextKeys / PNG_TextValues; with Preview the bitmap is left as it was.
// Bitmaps: 1-bit grey files without a transparency chunk give cv1g; with IsNativePixelFormat, 8-bit palette
// files give cv8p and 8- or 16-bit grey files cv8g or cv16g (full samples), with a transparency chunk in the
// alpha channel; everything else gives cv24RGB with 16-bit samples cut to their high byte, and an alpha channel
// for alpha samples and for a transparency chunk.
// Failure (damaged or cut data, a picture the stream cannot back) sets the abort flag; the parameters keep
// what was filled and the bitmap what was decoded.
void ReadPNGStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview);

// Writes Bitmap at the stream's position. SamplesPerPixel 1 writes grey or a palette of BitsPerSample
// (1, 8 or 16; other values become 8 in Params): 1 gives 1-bit grey, otherwise the quantiser's palette, or
// grey when the picture is grey; other SamplesPerPixel write 8-bit RGB. AlphaMask (nil, or an 8-bit mask of
// the bitmap's size) that is not Full adds alpha to RGB and a transparent index 0 to palettes. Also pHYs from
// DpiX/DpiY, bKGD from PNG_Background, the text chunks, PNG_Interlaced, PNG_Filter and PNG_Compression.
// A library error raises EInvalidGraphic "Error on creating PNG"; a short write sets the abort flag and stops.
void WritePNGStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    TCVMask* AlphaMask);

// Reads 8 bytes and puts the stream back; true when the first four are those of the PNG signature. Fewer
// than 8 bytes are no PNG (the position is restored as well).
bool IsPNGStream(TStream* Stream);
