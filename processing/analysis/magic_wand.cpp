// The magic wand: the region fill and the outline walk live in wand_region and wand_outline; this file answers
// the wand's three questions with them.
#include "processing/analysis/magic_wand.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "processing/analysis/wand_outline.h"
#include "processing/analysis/wand_region.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

bool Inside(TCVBitmap& bitmap, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < bitmap.GetWidth() && y < bitmap.GetHeight();
}

// The mask is written at the picture's own coordinates, so one of another size, or one without
// bits, has to be refused before the first SetPixel.
bool FitsPicture(TCVBitmap& bitmap, const TCVMask& mask)
{
    return mask.GetWidth() == bitmap.GetWidth() && mask.GetHeight() == bitmap.GetHeight() && mask.GetBits() != nullptr;
}

} // namespace

std::unique_ptr<TPoint[]> _MakeMagicWandPoints(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter,
                                               int32_t Tolerance, int32_t& Count)
{
    // Cleared first so that a nil return goes with a count of 0; the real count is stored only
    // once the array has been made and filled.
    Count = 0;
    if (!Inside(Bitmap, X, Y))
        return nullptr;
    try {
        const qm::TWandRegion region(Bitmap, X, Y, Tolerance);
        if (region.Box().IsEmpty())
            return nullptr; // a negative tolerance takes not even the seed
        const std::vector<TPoint> corners = qm::TraceWandOutline(region.Bits(), region.Box(), MaxFilter);
        auto points = std::make_unique<TPoint[]>(corners.size());
        std::copy(corners.begin(), corners.end(), points.get());
        Count = static_cast<int32_t>(corners.size());
        return points;
    } catch (const std::bad_alloc&) {
        return nullptr; // an outline too large for the memory is no outline
    }
}

void _MakeMagicWandPointsEx(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance, TCVMask& Mask,
                            int32_t Value)
{
    try {
        qm::MarkWandRegion(Bitmap, X, Y, MaxFilter, Tolerance, Mask, Value);
    } catch (const std::bad_alloc&) {
        // No memory for the visited map: the mask stays as it was.
    }
}

namespace qm {

// The region is complete before the first SetPixel, so running out of memory while it is built
// leaves the mask untouched. Growth is cut to the picture here but to the region's box in the
// outline, so with MaxFilter the mask can reach one pixel beyond the polygon.
void MarkWandRegion(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance, TCVMask& Mask,
                    int32_t Value)
{
    if (!Inside(Bitmap, X, Y) || !FitsPicture(Bitmap, Mask))
        return;
    const TWandRegion region(Bitmap, X, Y, Tolerance);
    const int32_t reach = MaxFilter ? 1 : 0;
    const int32_t lastX = Bitmap.GetWidth() - 1;
    const int32_t lastY = Bitmap.GetHeight() - 1;
    for (int32_t y = region.Box().MinY; y <= region.Box().MaxY; ++y)
        for (int32_t x = region.Box().MinX; x <= region.Box().MaxX; ++x) {
            // The box can also enclose pixels that the fill never reached, such as holes.
            if (!region.IsVisited(x, y))
                continue;
            // With a reach of 1, a region pixel at (0, 5) well inside the other edges writes
            // columns 0 to 1 and rows 4 to 6. Overlapping blocks write the same Value again, so
            // their order does not matter.
            for (int32_t yy = std::max(y - reach, 0); yy <= std::min(y + reach, lastY); ++yy)
                for (int32_t xx = std::max(x - reach, 0); xx <= std::min(x + reach, lastX); ++xx)
                    Mask.SetPixel(xx, yy, Value);
        }
}

} // namespace qm

// Each pixel is compared with the seed's colour and not with its neighbour's, so no region has to
// be built. Pixels that are not close keep their mask value, so calls with different seeds add up
// in one mask.
void _MakeMagicWandPointsEx2(TCVBitmap& Bitmap, int32_t X, int32_t Y, int32_t Tolerance, TCVMask& Mask, int32_t Value)
{
    if (!Inside(Bitmap, X, Y) || !FitsPicture(Bitmap, Mask))
        return;
    const TRGB seed = Bitmap.GetPixels(X, Y);
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            if (qm::IsWandClose(Bitmap.GetPixels(x, y), seed, Tolerance))
                Mask.SetPixel(x, y, Value);
}
