// Making the pixels of a loaded picture square when its file gives different horizontal and vertical resolutions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"

// The free-standing adjustment of the multi-picture component: when IOParams' resolutions differ (both at least 1)
// and Bitmap has pixels, returns a new picture, the caller's, whose side with fewer pixels per inch is scaled to
// the other side's resolution: resampled into cv24RGB when Filtered (Bitmap itself is converted to cv24RGB
// first), else stretched in Bitmap's format. IOParams' resolution (through SetDpiX or SetDpiY, so the EXIF
// resolutions and the owner's view follow) and size then match the new picture. An alpha channel is stretched
// into the new picture. Null, with nothing changed, when nothing is to be done or the new picture cannot be had:
// Bitmap then stays the picture.
std::unique_ptr<TCVBitmap> CVAdjustDPI(TCVBitmap& Bitmap, TIOParamsVals& IOParams, bool Filtered);

namespace qm {

// The size a picture of the given size takes so that its pixels are square at one resolution, and that
// resolution. When Height < Width the height is scaled (trunc(Height / DpiY x DpiX)) and DpiX is kept, else the
// width (trunc(Width / DpiX x DpiY)) and DpiY is kept.
struct TSquarePixelsPlan
{
    int32_t Width;
    int32_t Height;
    int32_t Dpi;
    bool ScalesHeight;
};

// Empty when nothing is to be done (equal resolutions, a resolution below 1) or the new size is below 1 x 1 or
// larger than a picture may be (the picture limit of the codecs).
std::optional<TSquarePixelsPlan> PlanSquarePixels(int32_t Width, int32_t Height, int32_t DpiX, int32_t DpiY);

} // namespace qm
