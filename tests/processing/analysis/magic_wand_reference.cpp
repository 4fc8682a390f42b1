// The magic wand's outline tracer and region fill as they stood before the tracer stopped filling a grid four
// times finer than the picture, kept unchanged as the reference the comparison test holds the current ones to.
#include "magic_wand_reference.h"

#include "core/base/containers.h"
#include "core/base/pixel_bytes.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace qm::test::reference {
namespace {

// A segment x-left .. x-right already handled on row y, and the direction of the row to explore next.
struct TFillRecord
{
    int32_t Y;
    int32_t XLeft;
    int32_t XRight;
    int32_t DY;
};
static_assert(sizeof(TFillRecord) == 16);

bool IsClose(const TRGB& a, const TRGB& b, int32_t tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

bool Inside(TCVBitmap& bitmap, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < bitmap.GetWidth() && y < bitmap.GetHeight();
}

bool FitsPicture(TCVBitmap& bitmap, const TCVMask& mask)
{
    return mask.GetWidth() == bitmap.GetWidth() && mask.GetHeight() == bitmap.GetHeight() && mask.GetBits() != nullptr;
}

// The 4-connected region of pixels close to the seed, as a visited bit map with the region's box.
class TWandRegion
{
public:
    TWandRegion(TCVBitmap& bitmap, int32_t x, int32_t y, int32_t tolerance)
        : FBitmap(bitmap), FWidth(bitmap.GetWidth()), FHeight(bitmap.GetHeight()), FTolerance(tolerance),
          FRowLen(static_cast<size_t>(FWidth / 8 + 1)), FVisited(FRowLen * static_cast<size_t>(FHeight), 0),
          FSeed(bitmap.GetPixels(x, y))
    {
        Fill(x, y);
    }

    bool IsVisited(int32_t x, int32_t y) const { return qm::GetBit(Row(y), x); }
    int32_t MinX() const { return FMinX; }
    int32_t MinY() const { return FMinY; }
    int32_t MaxX() const { return FMaxX; }
    int32_t MaxY() const { return FMaxY; }

private:
    const uint8_t* Row(int32_t y) const { return FVisited.data() + FRowLen * static_cast<size_t>(y); }

    bool Takes(int32_t x, int32_t y) const
    {
        return x >= 0 && x < FWidth && !IsVisited(x, y) && IsClose(FBitmap.GetPixels(x, y), FSeed, FTolerance);
    }

    void Mark(int32_t x, int32_t y)
    {
        qm::PutBit(FVisited.data() + FRowLen * static_cast<size_t>(y), x, true);
        FMinX = std::min(FMinX, x);
        FMaxX = std::max(FMaxX, x);
        FMinY = std::min(FMinY, y);
        FMaxY = std::max(FMaxY, y);
    }

    void Push(int32_t y, int32_t xl, int32_t xr, int32_t dy)
    {
        const TFillRecord record{y, xl, xr, dy};
        FStack.Add(&record);
    }

    TFillRecord Pop()
    {
        TFillRecord record{};
        const int32_t last = FStack.GetCount() - 1;
        std::memcpy(&record, FStack.GetItem(last), sizeof record);
        FStack.SetCount(last);
        return record;
    }

    void Fill(int32_t x, int32_t y)
    {
        Push(y, x, x, 1);
        Push(y + 1, x, x, -1);
        while (FStack.GetCount() > 0)
            FillSegment(Pop());
    }

    // Fills the row next to a handled segment, and pushes what the fill leaves to explore, leaks included.
    void FillSegment(const TFillRecord& segment)
    {
        const int32_t yy = segment.Y + segment.DY;
        if (yy < 0 || yy >= FHeight)
            return;
        const int32_t x1 = segment.XLeft;
        const int32_t x2 = segment.XRight;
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
                Push(yy, left, x1 - 1, -segment.DY);
            x = x1 + 1;
        }
        do {
            if (!skip) {
                while (Takes(x, yy)) {
                    Mark(x, yy);
                    ++x;
                }
                Push(yy, left, x - 1, segment.DY);
                if (x > x2 + 1)
                    Push(yy, x2 + 1, x - 1, -segment.DY);
            }
            skip = false;
            ++x;
            while (x <= lastX && !Takes(x, yy))
                ++x;
            left = x;
        } while (x <= lastX);
    }

    TCVBitmap& FBitmap;
    int32_t FWidth;
    int32_t FHeight;
    int32_t FTolerance;
    size_t FRowLen;
    std::vector<uint8_t> FVisited;
    TRGB FSeed;
    TCVRecordList FStack{sizeof(TFillRecord)};
    int32_t FMinX = std::numeric_limits<int32_t>::max();
    int32_t FMinY = std::numeric_limits<int32_t>::max();
    int32_t FMaxX = 0;
    int32_t FMaxY = 0;
};

// The outline tracer's directions in search order: step (y downward) and chain code.
struct TDirection
{
    int32_t DX;
    int32_t DY;
    int32_t Code;
};
constexpr std::array<TDirection, 8> kTraceOrder{{
    {1, 0, 0},
    {0, -1, 2},
    {-1, 0, 4},
    {0, 1, 6},
    {1, -1, 1},
    {-1, -1, 3},
    {-1, 1, 5},
    {1, 1, 7},
}};
// The step of each chain code, counted counter-clockwise from east.
constexpr std::array<TPoint, 8> kCodeStep{{{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
constexpr int32_t kNorthEast = 4;

constexpr uint8_t kInside = 1;
constexpr uint8_t kTraced = 2;
constexpr uint8_t kBorder = 3;

// Four by four cells per pixel of the region's box plus a border of two cells: inside cells 1, the cells that
// touch them horizontally or vertically 3.
class TOutlineGrid
{
public:
    TOutlineGrid(const TWandRegion& region, bool maxFilter)
        : FBoxWidth(region.MaxX() - region.MinX() + 1), FBoxHeight(region.MaxY() - region.MinY() + 1),
          FWidth(FBoxWidth * 4 + 4), FHeight(FBoxHeight * 4 + 4),
          FCells(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), 0)
    {
        const std::vector<uint8_t> raster = Raster(region, maxFilter);
        for (int32_t r = 0; r < FBoxHeight; ++r)
            for (int32_t q = 0; q < FBoxWidth; ++q)
                if (raster[static_cast<size_t>(r) * static_cast<size_t>(FBoxWidth) + static_cast<size_t>(q)] != 0)
                    FillBlock(q, r);
        MarkBorder();
    }

    uint8_t At(int32_t c, int32_t r) const
    {
        return c < 0 || r < 0 || c >= FWidth || r >= FHeight ? 0 : FCells[Index(c, r)];
    }
    void Set(int32_t c, int32_t r, uint8_t v) { FCells[Index(c, r)] = v; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

private:
    size_t Index(int32_t c, int32_t r) const
    {
        return static_cast<size_t>(r) * static_cast<size_t>(FWidth) + static_cast<size_t>(c);
    }

    // One byte per pixel of the box; with the max filter each region pixel sets its 3 x 3 block, cut to the box.
    std::vector<uint8_t> Raster(const TWandRegion& region, bool maxFilter) const
    {
        std::vector<uint8_t> raster(static_cast<size_t>(FBoxWidth) * static_cast<size_t>(FBoxHeight), 0);
        const int32_t reach = maxFilter ? 1 : 0;
        for (int32_t r = 0; r < FBoxHeight; ++r)
            for (int32_t q = 0; q < FBoxWidth; ++q) {
                if (!region.IsVisited(q + region.MinX(), r + region.MinY()))
                    continue;
                for (int32_t rr = std::max(r - reach, 0); rr <= std::min(r + reach, FBoxHeight - 1); ++rr)
                    for (int32_t qq = std::max(q - reach, 0); qq <= std::min(q + reach, FBoxWidth - 1); ++qq)
                        raster[static_cast<size_t>(rr) * static_cast<size_t>(FBoxWidth) + static_cast<size_t>(qq)] = 1;
            }
        return raster;
    }

    void FillBlock(int32_t q, int32_t r)
    {
        for (int32_t row = 4 * r + 2; row <= 4 * r + 5; ++row)
            std::fill_n(FCells.begin() + static_cast<ptrdiff_t>(Index(4 * q + 2, row)), 4, kInside);
    }

    // Every empty cell with an inside cell as horizontal or vertical neighbour (around holes as well).
    void MarkBorder()
    {
        for (int32_t r = 0; r < FHeight; ++r)
            for (int32_t c = 0; c < FWidth; ++c)
                if (At(c, r) == 0 && (At(c - 1, r) == kInside || At(c + 1, r) == kInside || At(c, r - 1) == kInside ||
                                      At(c, r + 1) == kInside))
                    Set(c, r, kBorder);
    }

    int32_t FBoxWidth;
    int32_t FBoxHeight;
    int32_t FWidth;
    int32_t FHeight;
    std::vector<uint8_t> FCells;
};

// The border cell nearest the top-left corner of the border cells' box, the first in row order on ties.
TPoint StartCell(const TOutlineGrid& grid)
{
    int32_t left = std::numeric_limits<int32_t>::max();
    int32_t top = std::numeric_limits<int32_t>::max();
    for (int32_t r = 0; r < grid.Height(); ++r)
        for (int32_t c = 1; c < grid.Width(); ++c)
            if (grid.At(c, r) == kBorder) {
                left = std::min(left, c);
                top = std::min(top, r);
            }
    TPoint start{};
    int64_t best = std::numeric_limits<int64_t>::max();
    for (int32_t r = 0; r < grid.Height(); ++r)
        for (int32_t c = 0; c < grid.Width(); ++c) {
            if (grid.At(c, r) != kBorder)
                continue;
            const int64_t dx = int64_t{c} - left;
            const int64_t dy = int64_t{r} - top;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                start = TPoint{c, r};
            }
        }
    return start;
}

// The chain codes of the walk along the border cells from Start, closed back to the start when it is a step away.
std::vector<int32_t> TraceBorder(TOutlineGrid& grid, TPoint start)
{
    std::vector<int32_t> codes;
    TPoint at = start;
    grid.Set(at.X, at.Y, kTraced);
    int32_t d = kNorthEast;
    const auto stepTo = [&](int32_t direction) {
        at = TPoint{at.X + kTraceOrder[direction].DX, at.Y + kTraceOrder[direction].DY};
        grid.Set(at.X, at.Y, kTraced);
        codes.push_back(kTraceOrder[direction].Code);
    };
    for (;;) {
        if (grid.At(at.X + kTraceOrder[d].DX, at.Y + kTraceOrder[d].DY) == kBorder)
            stepTo(d);
        int32_t found = -1;
        for (int32_t i = 0; i < 8 && found < 0; ++i)
            if (grid.At(at.X + kTraceOrder[i].DX, at.Y + kTraceOrder[i].DY) == kBorder)
                found = i;
        if (found < 0)
            break;
        stepTo(found);
        d = found;
    }
    for (const TDirection& step : kTraceOrder)
        if (at.X + step.DX == start.X && at.Y + step.DY == start.Y) {
            codes.push_back(step.Code);
            break;
        }
    return codes;
}

// The corners of the walk in picture coordinates: the start, then the point before every change of direction.
std::vector<TPoint> Vertices(TPoint start, const std::vector<int32_t>& codes, int32_t minX, int32_t minY)
{
    TPoint at{start.X + 4 * minX - 1, start.Y + 4 * minY - 1};
    std::vector<TPoint> corners{at};
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i > 0 && codes[i] != codes[i - 1])
            corners.push_back(at);
        at = TPoint{at.X + kCodeStep[static_cast<size_t>(codes[i])].X,
                    at.Y + kCodeStep[static_cast<size_t>(codes[i])].Y};
    }
    for (TPoint& p : corners)
        p = TPoint{static_cast<int32_t>(static_cast<uint32_t>(p.X) >> 2),
                   static_cast<int32_t>(static_cast<uint32_t>(p.Y) >> 2)};
    return corners;
}

} // namespace

std::unique_ptr<TPoint[]> MakeMagicWandPoints(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter,
                                              int32_t Tolerance, int32_t& Count)
{
    Count = 0;
    if (!Inside(Bitmap, X, Y))
        return nullptr;
    try {
        auto region = std::make_unique<TWandRegion>(Bitmap, X, Y, Tolerance);
        const int32_t minX = region->MinX();
        const int32_t minY = region->MinY();
        TOutlineGrid grid(*region, MaxFilter);
        region.reset();
        const TPoint start = StartCell(grid);
        const std::vector<int32_t> codes = TraceBorder(grid, start);
        const std::vector<TPoint> corners = Vertices(start, codes, minX, minY);
        auto points = std::make_unique<TPoint[]>(corners.size());
        std::copy(corners.begin(), corners.end(), points.get());
        Count = static_cast<int32_t>(corners.size());
        return points;
    } catch (const std::bad_alloc&) {
        return nullptr; // an outline too large for the memory is no outline
    }
}

void MakeMagicWandPointsEx(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance, TCVMask& Mask,
                           int32_t Value)
{
    if (!Inside(Bitmap, X, Y) || !FitsPicture(Bitmap, Mask))
        return;
    try {
        const TWandRegion region(Bitmap, X, Y, Tolerance);
        const int32_t reach = MaxFilter ? 1 : 0;
        const int32_t lastX = Bitmap.GetWidth() - 1;
        const int32_t lastY = Bitmap.GetHeight() - 1;
        for (int32_t y = region.MinY(); y <= region.MaxY(); ++y)
            for (int32_t x = region.MinX(); x <= region.MaxX(); ++x) {
                if (!region.IsVisited(x, y))
                    continue;
                for (int32_t yy = std::max(y - reach, 0); yy <= std::min(y + reach, lastY); ++yy)
                    for (int32_t xx = std::max(x - reach, 0); xx <= std::min(x + reach, lastX); ++xx)
                        Mask.SetPixel(xx, yy, Value);
            }
    } catch (const std::bad_alloc&) {
        // No memory for the visited map: the mask stays as it was.
    }
}

} // namespace qm::test::reference
