// Truevision Targa files (file type 11, "TGA;TARGA;VDA;ICB;VST;PIX"): the signature test, the reader of
// colour-mapped, true-colour and grey files, raw or run-length, with the extension area and footer, and the writer
// of the newer format version.
#pragma once

#include <memory>

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TCVMask;
class TIOParamsVals;

// True when the 18-byte header has an image type of 1-3 or 9-11, a pixel depth of 1, 4, 8, 16, 24 or 32, a
// colour-map type of 0 or 1 and a width and height other than 0. Puts the position back.
bool TryTGA(TStream* Stream);

// Reads one picture at the stream's position (offsets in the file are relative to it). Depth 1 gives cv1g, every
// other depth cv24RGB (colour-mapped files are expanded). Depth 4 holds two indices per byte, high nibble first.
// Alpha (32-bit pixels or 32-bit colour-map entries) goes to Mask unless IgnoreAlpha is set; a mask whose values
// are all 0 is dropped. Fails through the abort flag: an image type or depth outside the accepted sets,
// run-length data at depth 1 or 4, or a picture the stream cannot back. Rows past the end of the data stay 0.
void ReadTGAStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview,
                   std::unique_ptr<TCVMask>& Mask, bool IgnoreAlpha);

// Writes a cv24RGB or cv1g picture (other formats write nothing) at the depth BitsPerSample and SamplesPerPixel
// choose: 1, 4 or 8 bits with one sample (any other BitsPerSample writes 8; 4 bits write 16 colours with 8-bit
// indices), else 32 bits when Mask is given and not full, else 24. Texts too long for their fields are cut, aspect
// ratio and gamma limited to what the 16-bit field holds. A short write sets the abort flag; the writer then stops.
void WriteTGAStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, TCVMask* Mask);
