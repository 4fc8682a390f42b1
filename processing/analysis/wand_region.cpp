// The magic wand's region fill: segments of a row are filled and the rows above and below them explored from a
// stack, leaks round the ends of a segment included.
#include "processing/analysis/wand_region.h"

#include "core/bitmap/bitmap.h"

#include <algorithm>

namespace qm {

TRegionBits::TRegionBits(int32_t Width, int32_t Height)
    : FWidth(Width), FHeight(Height), FStride((static_cast<size_t>(Width) + 2 + 63) / 64),
      FWords(FStride * (static_cast<size_t>(Height) + 2), 0)
{
}

// A segment x-left .. x-right already handled on row y, and the direction of the row to explore next.
struct TWandRegion::TFillSegment
{
    int32_t Y;
    int32_t XLeft;
    int32_t XRight;
    int32_t DY;
};

TWandRegion::TWandRegion(TCVBitmap& Bitmap, int32_t X, int32_t Y, int32_t Tolerance)
    : FBitmap(Bitmap), FWidth(Bitmap.GetWidth()), FHeight(Bitmap.GetHeight()), FTolerance(Tolerance),
      FVisited(FWidth, FHeight), FSeed(Bitmap.GetPixels(X, Y))
{
    Fill(X, Y);
}

bool TWandRegion::Takes(int32_t X, int32_t Y) const
{
    return X >= 0 && X < FWidth && !FVisited.Get(X, Y) && IsWandClose(FBitmap.GetPixels(X, Y), FSeed, FTolerance);
}

void TWandRegion::Mark(int32_t X, int32_t Y)
{
    FVisited.Set(X, Y);
    FBox.MinX = std::min(FBox.MinX, X);
    FBox.MaxX = std::max(FBox.MaxX, X);
    FBox.MinY = std::min(FBox.MinY, Y);
    FBox.MaxY = std::max(FBox.MaxY, Y);
}

void TWandRegion::Fill(int32_t X, int32_t Y)
{
    std::vector<TFillSegment> stack{{Y, X, X, 1}, {Y + 1, X, X, -1}};
    while (!stack.empty()) {
        const TFillSegment segment = stack.back();
        stack.pop_back();
        FillSegment(segment, stack);
    }
}

// Fills the row next to a handled segment, and pushes what the fill leaves to explore, leaks included.
void TWandRegion::FillSegment(const TFillSegment& Segment, std::vector<TFillSegment>& Stack)
{
    const int32_t yy = Segment.Y + Segment.DY;
    if (yy < 0 || yy >= FHeight)
        return;
    const int32_t x1 = Segment.XLeft;
    const int32_t x2 = Segment.XRight;
    const int32_t lastX = std::min(x2, FWidth - 1);
    int32_t x = x1;
    while (Takes(x, yy)) {
        Mark(x, yy);
        --x;
    }
    bool skip = x >= x1;
    int32_t left = x + 1;
    if (skip) {
        x = x1;
    } else {
        if (left < x1)
            Stack.push_back({yy, left, x1 - 1, -Segment.DY});
        x = x1 + 1;
    }
    do {
        if (!skip) {
            while (Takes(x, yy)) {
                Mark(x, yy);
                ++x;
            }
            Stack.push_back({yy, left, x - 1, Segment.DY});
            if (x > x2 + 1)
                Stack.push_back({yy, x2 + 1, x - 1, -Segment.DY});
        }
        skip = false;
        ++x;
        while (x <= lastX && !Takes(x, yy))
            ++x;
        left = x;
    } while (x <= lastX);
}

} // namespace qm
