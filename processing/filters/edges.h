// Edge detection: the Shen-Castan detector (exponential smoothing, zero crossings of the band-limited Laplacian,
// adaptive gradient and hysteresis tracing) and the Sobel gradient magnitude.
#pragma once

#include "core/base/defs.h"

#include <cstdint>
#include <vector>

class TCVBitmap;
class TObject;

// How Deinterlace treats a frame: always drop a field, or only when the frame looks interlaced.
enum TCVDeinterlaceMode : uint8_t
{
    cvdDiscard,
    cvdIntelliMerge,
};

inline constexpr TCVPixelFormatSet kShenCastanFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kDeinterlaceFormats{cv24RGB};

// Dest becomes a cv1g edge map of Source (black edges on white; column 0 and the last row always white).
// Smoothing is the ISEF factor b, Ratio the share of gradient positions above the high threshold, WinSize the
// window of the adaptive gradient, Thinning keeps one mark in that many along a trace (0 keeps all), Hysteresis
// sets the low threshold to half the high one. Source and Dest may be the same bitmap. Dest is left unchanged
// when Source is not cv24RGB or empty, when Ratio or Smoothing is not finite, or when Smoothing is -1, and when
// memory runs out, which raises std::bad_alloc. Progress 16, 33, 50, 66, 83 and 100 after the six stages.
void _CVEdgeDetect_ShenCastan(TCVBitmap& Source, TCVBitmap& Dest, double Ratio, double Smoothing, int32_t WinSize,
                              int32_t Thinning, bool Hysteresis, TProgressRec& Progress);

// Replaces the picture, whatever its format, by its Sobel gradient magnitude min(trunc(|grad| / 4), 255): cv8g,
// or 24-bit grey when it is held in a class-library bitmap. The outermost rows and columns are black. Progress
// after each row by the whole-picture rule. The gradient is made apart: false, with nothing changed, when the memory
// for it cannot be had.
bool CVSobel(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

namespace qm {

// The hysteresis tracing over a Height x Width gradient map (row-major): from every position at least Margin
// from the border, in scan order, whose gradient exceeds High, a trace marks connected positions of nonzero
// gradient, 1 above Low and 255 below, trying the neighbours right, left, down-right, down, down-left, up-left,
// up, up-right and stopping at the first that could be entered. With Thinning E > 0, a position at depth t > 0
// with t mod E != 0 that led on is marked 255. Marks 255 become 0 at the end. Iterative: a trace as long as the
// picture needs no stack.
void TraceEdges(const std::vector<float>& Gradient, int32_t Height, int32_t Width, int32_t Margin, double High,
                double Low, int32_t Thinning, std::vector<uint8_t>& Marks);

} // namespace qm
