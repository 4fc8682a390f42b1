// The magic wand's region fill: segments of a row are filled and the rows above and below them explored from a
// stack, leaks round the ends of a segment included.
#include "processing/analysis/wand_region.h"

#include "core/base/pixel_bytes.h"
#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qm {

TRegionBits::TRegionBits(int32_t Width, int32_t Height)
    : FWidth(Width), FHeight(Height), FStride((static_cast<size_t>(Width) + 2 + 63) / 64),
      FWords(FStride * (static_cast<size_t>(Height) + 2), 0)
{
}

void TRegionBits::SetRun(int32_t X1, int32_t X2, int32_t Y)
{
    uint64_t* row = Row(Y);
    for (auto bit = static_cast<uint32_t>(X1 + 1); bit <= static_cast<uint32_t>(X2 + 1);) {
        const uint32_t inWord = std::min<uint32_t>(64 - (bit & 63), static_cast<uint32_t>(X2 + 1) - bit + 1);
        const uint64_t ones = inWord == 64 ? ~uint64_t{0} : ((uint64_t{1} << inWord) - 1);
        row[bit >> 6] |= ones << (bit & 63);
        bit += inWord;
    }
}

namespace {

// Pixel colours as TCVBitmap::GetPixels gives them. The fill asks for every pixel of the region and its rim, so
// the formats met most read their rows directly, the format and the row addresses looked up once.
struct TAnyColour
{
    TCVBitmap& Bitmap;
    TRGB operator()(int32_t X, int32_t Y) const { return Bitmap.GetPixels(X, Y); }
};

std::vector<const uint8_t*> RowsOf(TCVBitmap& Bitmap)
{
    std::vector<const uint8_t*> rows(static_cast<size_t>(Bitmap.GetHeight()));
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        rows[static_cast<size_t>(y)] = Bitmap.GetScanLine(y);
    return rows;
}

// cv24RGB, and cv32RGB whose colour's three bytes lead each four-byte pixel.
template <int32_t PixelBytes>
struct TRowColour
{
    std::vector<const uint8_t*> Rows;
    TRGB operator()(int32_t X, int32_t Y) const
    {
        return LoadAs<TRGB>(Rows[static_cast<size_t>(Y)] + static_cast<ptrdiff_t>(X) * PixelBytes);
    }
};

struct TGreyColour
{
    std::vector<const uint8_t*> Rows;
    TRGB operator()(int32_t X, int32_t Y) const
    {
        const uint8_t v = Rows[static_cast<size_t>(Y)][X];
        return TRGB{v, v, v};
    }
};

// A segment x-left .. x-right already handled on row y, and the direction of the row to explore next.
struct TFillSegment
{
    int32_t Y;
    int32_t XLeft;
    int32_t XRight;
    int32_t DY;
};

template <typename TColourOf>
class TSeedFill
{
public:
    TSeedFill(TColourOf ColourOf, TRGB Seed, int32_t Tolerance, TRegionBits& Visited, TPixelBox& Box)
        : FColourOf(std::move(ColourOf)), FSeed(Seed), FTolerance(Tolerance), FWidth(Visited.Width()),
          FHeight(Visited.Height()), FVisited(Visited), FBox(Box)
    {
    }

    void Run(int32_t X, int32_t Y)
    {
        FStack.clear();
        FStack.push_back({Y, X, X, 1});
        FStack.push_back({Y + 1, X, X, -1});
        while (!FStack.empty()) {
            const TFillSegment segment = FStack.back();
            FStack.pop_back();
            FillSegment(segment);
        }
    }

private:
    bool Takes(int32_t X, int32_t Y) const
    {
        return X >= 0 && X < FWidth && !FVisited.Get(X, Y) && IsWandClose(FColourOf(X, Y), FSeed, FTolerance);
    }

    void Mark(int32_t X1, int32_t X2, int32_t Y)
    {
        if (X1 > X2)
            return;
        FVisited.SetRun(X1, X2, Y);
        FBox.MinX = std::min(FBox.MinX, X1);
        FBox.MaxX = std::max(FBox.MaxX, X2);
        FBox.MinY = std::min(FBox.MinY, Y);
        FBox.MaxY = std::max(FBox.MaxY, Y);
    }

    // Fills the row next to a handled segment, and pushes what the fill leaves to explore, leaks included. A run
    // is found first and marked after: whether a pixel is taken never depends on its neighbour's mark.
    void FillSegment(const TFillSegment& Segment)
    {
        const int32_t yy = Segment.Y + Segment.DY;
        if (yy < 0 || yy >= FHeight)
            return;
        const int32_t x1 = Segment.XLeft;
        const int32_t x2 = Segment.XRight;
        const int32_t lastX = std::min(x2, FWidth - 1);
        int32_t x = x1;
        while (Takes(x, yy))
            --x;
        Mark(x + 1, x1, yy);
        bool skip = x >= x1;
        int32_t left = x + 1;
        if (skip) {
            x = x1;
        } else {
            if (left < x1)
                FStack.push_back({yy, left, x1 - 1, -Segment.DY});
            x = x1 + 1;
        }
        do {
            if (!skip) {
                const int32_t from = x;
                while (Takes(x, yy))
                    ++x;
                Mark(from, x - 1, yy);
                FStack.push_back({yy, left, x - 1, Segment.DY});
                if (x > x2 + 1)
                    FStack.push_back({yy, x2 + 1, x - 1, -Segment.DY});
            }
            skip = false;
            ++x;
            while (x <= lastX && !Takes(x, yy))
                ++x;
            left = x;
        } while (x <= lastX);
    }

    TColourOf FColourOf;
    TRGB FSeed;
    int32_t FTolerance;
    int32_t FWidth;
    int32_t FHeight;
    TRegionBits& FVisited;
    TPixelBox& FBox;
    std::vector<TFillSegment> FStack;
};

template <typename TColourOf>
void FillFrom(TColourOf ColourOf, int32_t X, int32_t Y, int32_t Tolerance, TRegionBits& Visited, TPixelBox& Box)
{
    const TRGB seed = ColourOf(X, Y);
    TSeedFill<TColourOf>(std::move(ColourOf), seed, Tolerance, Visited, Box).Run(X, Y);
}

} // namespace

TWandRegion::TWandRegion(TCVBitmap& Bitmap, int32_t X, int32_t Y, int32_t Tolerance)
    : FVisited(Bitmap.GetWidth(), Bitmap.GetHeight())
{
    switch (Bitmap.GetPixelFormat()) {
    case cv24RGB:
        FillFrom(TRowColour<3>{RowsOf(Bitmap)}, X, Y, Tolerance, FVisited, FBox);
        break;
    case cv32RGB:
        FillFrom(TRowColour<4>{RowsOf(Bitmap)}, X, Y, Tolerance, FVisited, FBox);
        break;
    case cv8g:
        FillFrom(TGreyColour{RowsOf(Bitmap)}, X, Y, Tolerance, FVisited, FBox);
        break;
    default:
        FillFrom(TAnyColour{Bitmap}, X, Y, Tolerance, FVisited, FBox);
        break;
    }
}

} // namespace qm
