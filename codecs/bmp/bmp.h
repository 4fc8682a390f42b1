// The BMP reader and writer: Windows and OS/2 device-independent bitmap files (file type 5, "BMP;DIB;RLE").
// There is no signature test of its own: the I/O component's detection recognises "BM".
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TCVMask;
class TIOParamsVals;

// Reads one BMP image starting at the stream's position, or a bare DIB starting at its information header
// (NoFileHeader). BlockLength: bytes that belong to the image; 0 or less takes the file header's size.
// Fills Width, Height, OriginalWidth, OriginalHeight, BitsPerSample, SamplesPerPixel, DpiX, DpiY, ColorMap,
// BMP_Version and BMP_Compression; with Preview (or an empty size) the bitmap is left as it was. 1-bit files
// give cv1g (a set bit white), 4- and 8-bit files cv8p when IsNativePixelFormat is set, everything else
// cv24RGB. 32-bit files give their alpha in AlphaMask (created when nil) unless IgnoreAlpha; a file whose alpha
// is all 0 or all 255 leaves AlphaMask nil.
// Failure sets the abort flag: another signature, a header, table, offset or size the stream cannot honour.
// Missing pixel data, unsupported depths and compressions are no failure: those rows stay zero.
void BMPReadStream(TStream* Stream, TCVBitmap& Bitmap, int64_t BlockLength, TIOParamsVals& Params,
                   TProgressRec& Progress, bool Preview, bool NoFileHeader, std::unique_ptr<TCVMask>& AlphaMask,
                   bool IgnoreAlpha);

// Writes Bitmap as a BMP file at the stream's position: depth from BitsPerSample (1 or 4), else 8 for
// SamplesPerPixel 1, 32 with an alpha channel, 24 otherwise; header from BMP_Version; RLE for 4- and 8-bit
// output when BMP_Compression asks for it (not with the OS/2 1.x header). ColorMap becomes the palette written.
// WriteAlpha stores the alpha channel in 32-bit files (255 otherwise). A short write sets the abort flag, stops
// the writer and leaves the header's sizes zero; so does a picture the chosen header cannot describe.
void BMPWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool WriteAlpha);
