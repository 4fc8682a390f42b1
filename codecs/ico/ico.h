// The icon and cursor codecs: Windows icon files (file type 6, "ICO"), several pictures of different sizes and
// depths in one file, read and written; cursor files (file type 7, "CUR"), the same layout with a hot spot per
// picture, read only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/base/defs.h"
#include "platform/base/types.h"

class TStream;
class TCVBitmap;
class TCVMask;
class TIOParamsVals;

// Signature tests; the position is restored. True when the stream holds more than 22 bytes, the header's
// reserved word is 0, its type is icon (ICOTryStream) or cursor (CURTryStream), its count is not 0, and every
// directory entry has a reserved byte 0, a non-zero data size and a data offset not below the end of that entry.
bool ICOTryStream(TStream* Stream);
bool CURTryStream(TStream* Stream);

// The header's count of pictures (0 when the stream has no header); the position is restored.
int32_t _EnumICOImStream(TStream* Stream);

// Reads picture ICO_ImageIndex of an icon file: 1-bit pictures of a black-and-white table give cv1g, the others
// cv24RGB (a 1-bit picture of two other colours in those colours), with the file's transparency in AlphaMask
// (made when nil; nil when every pixel is opaque) unless IgnoreAlpha. A size byte of 0 in the directory stands for
// 256. Transparent pixels of 1-, 4- and 8-bit pictures take ICO_Background; 24-bit pictures load opaque; a
// picture stored as PNG is read by the PNG reader, its alpha going to AlphaMask. Fills ICO_Sizes and
// ICO_BitCount with the sizes and depths of the file's pictures, and the common fields. A stream starting with
// "BM" is read as a BMP file. An index out of range reads nothing and is no failure; a picture whose depth cannot
// be found, or sizes the stream cannot honour, set the abort flag.
void ICOReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, bool Preview, TProgressRec& Progress,
                   std::unique_ptr<TCVMask>& AlphaMask, bool IgnoreAlpha);

// Reads picture CUR_ImageIndex of a cursor file with its hot spot (CUR_XHotSpot, CUR_YHotSpot). Only 1-, 4- and
// 8-bit pictures are decoded; transparent pixels take CUR_Background, and AlphaMask is kept even when opaque.
void CURReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, bool Preview, TProgressRec& Progress,
                   std::unique_ptr<TCVMask>& AlphaMask, bool IgnoreAlpha);

// Writes Bitmap resampled to each size, at the depth beside it (1, 4, 8, 24, 32; any other value 24). Depth 0 is
// the picture's own where an icon has it: 1 for cv1g, 8 for cv8g, 32 with its alpha for cv32RGB, and for cv8p and
// cv24RGB the depth BitsPerSample and SamplesPerPixel give (one sample of 1, 4 or 8 bits, three of 8); every other
// picture 24 bits, or 32 with its alpha where it has an alpha channel. A colour
// picture is never written black and white unasked. Sizes above 256 pixels, which the directory cannot hold, are not
// written. 1-bit pictures keep a two-colour picture's colours in their table (black and white otherwise); 4- and
// 8-bit pictures with pixels whose alpha is below 255 keep index 0 (black) for them, and take the picture's own
// colours or grey levels where they fit; the AND mask marks transparent pixels in every depth but 24. The
// information headers carry no resolution. ColorMap holds the last palette made. A short write sets the abort
// flag and leaves the directory unwritten; a stop by the abort flag lists only the pictures written.
void ICOWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    std::span<const TSize> Sizes, std::span<const int32_t> BitCounts);

// One ready picture of an icon file and the parameters that decide its depth and resolution.
struct TICOPicture
{
    TCVBitmap* Bitmap = nullptr;
    TIOParamsVals* Params = nullptr;
};

// Writes one picture per entry, at its own size and at its own depth (the depth 0 above); the parameters' sample
// layout is left as it was. A
// missing or empty picture, or one over 256 pixels a side, which the directory cannot hold, sets the abort flag
// and nothing is written.
void ICOWriteStream2(TStream* Stream, std::span<const TICOPicture> Pictures, TProgressRec& Progress);
