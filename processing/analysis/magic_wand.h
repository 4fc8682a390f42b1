// The magic wand: the pixels whose colour is close to a seed pixel's, as the 4-connected region around the seed
// (its outline as a polygon, or its pixels in a mask) or over the whole picture.
#pragma once

#include "core/base/defs.h"

#include <cstdint>
#include <memory>

class TCVBitmap;
class TCVMask;

// A pixel is close to the seed when each of its red, green and blue values differs from the seed's by at most
// Tolerance. Pixels are read through TCVBitmap::GetPixels, so every format works.

// The outline of the 4-connected region of close pixels around the seed (X, Y), along the pixel edges: corners
// at whole pixel coordinates, neighbouring vertices repeated where a corner is cut, holes not followed. With
// MaxFilter every region pixel first grows to its 3 x 3 block, cut to the region's box. Nil with Count 0 when the
// seed lies outside the picture, the tolerance is negative (no pixel is close, not even the seed) or the memory
// for the outline cannot be had.
std::unique_ptr<TPoint[]> _MakeMagicWandPoints(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter,
                                               int32_t Tolerance, int32_t& Count);

// Writes Value into Mask at every pixel of the same region (with MaxFilter the 3 x 3 block around each, cut to
// the picture). The mask is not cleared first; nothing happens when the seed lies outside the picture, the mask
// is not of the picture's size or the memory cannot be had.
void _MakeMagicWandPointsEx(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance, TCVMask& Mask,
                            int32_t Value);

namespace qm {

// What _MakeMagicWandPointsEx does, for a caller that must know when it could not: no memory for the region
// raises std::bad_alloc, with the mask as it was.
void MarkWandRegion(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance, TCVMask& Mask,
                    int32_t Value);

} // namespace qm

// Writes Value into Mask at every close pixel of the whole picture, connected to the seed or not; nothing when
// the seed lies outside the picture or the mask is not of the picture's size.
void _MakeMagicWandPointsEx2(TCVBitmap& Bitmap, int32_t X, int32_t Y, int32_t Tolerance, TCVMask& Mask, int32_t Value);
