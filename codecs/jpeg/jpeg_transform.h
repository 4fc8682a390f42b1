// Lossless JPEG transforms: crops, flips, transposition and rotations done on the DCT coefficients, so the
// picture is never decoded and no quality is lost.
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"

#include <cstdint>

class TStream;

enum TCVJpegTransform : uint8_t
{
    jtNone,
    jtCut,
    jtHorizFlip,
    jtVertFlip,
    jtTranspose,
    jtTransverse,
    jtRotate90,
    jtRotate180,
    jtRotate270
};

// The markers a transform carries over from its input.
enum TCVJpegCopyMarkers : uint8_t
{
    jcCopyNone,
    jcCopyComments, // COM
    jcCopyAll       // COM and APP0-APP15
};

// Transforms the JPEG that starts at, or within 150 bytes after, InStream's position and writes the result at
// OutStream's position. Transforms move whole iMCUs (8 pixels times the largest sampling factor, each way;
// 8 x 8 for one component): the flips and rotations drop a partial iMCU at an edge that would end up on the
// far side (jtTranspose keeps everything), and jtCut keeps the whole iMCUs that CutRect touches (CutRect's
// corners are inclusive; the rectangle is clipped to the picture, and the output starts at the iMCU that holds
// its top left corner and ends at the picture's edge at the latest). GrayScale writes only the
// luminance of a YCbCr (or grey) input; any other input fails with the library's "Unsupported color
// conversion request". The output carries the kept markers except a JFIF APP0 or an Adobe APP14 that the
// output's own header replaces.
//
// No JPEG start, a rectangle outside the picture, damaged data, a library error or a short write set the abort
// flag (or, without one in Progress, leave the output incomplete). Rewriting the EXIF block of the result
// (orientation, thumbnail) is the I/O component's step after this one.
void CVJpegLosslessTransform(TStream* InStream, TStream* OutStream, TProgressRec& Progress, TCVJpegTransform Transform,
                             bool GrayScale, TCVJpegCopyMarkers CopyMarkers, const TRect& CutRect);
