// The magic wand's outline. Each pixel is seen as four by four cells; the border cells are the empty cells with a
// region cell straight beside, above or below them, a ring one cell wide just outside the region (and round its
// holes). A greedy walk over the border cells, eight ways, each cell at most once, gives the outline: a corner
// where its direction changes, a cell's corner rounded down to whole pixels. The cells are never stored: whether
// a cell is a border cell follows from its pixel and that pixel's four neighbours, and only the cells walked are
// remembered, so the work follows the outline's length, not the region's area.
#include "processing/analysis/wand_outline.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace qm {
namespace {

// The walk's directions in search order: step (y downward) and chain code.
struct TDirection
{
    int32_t DX;
    int32_t DY;
    uint8_t Code;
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
// The walk first tries the direction of its last step; before the first step, north-east.
constexpr size_t kNorthEast = 4;

constexpr int32_t kCellsPerPixel = 4;

TPoint PixelOf(TPoint Cell)
{
    return TPoint{Cell.X >> 2, Cell.Y >> 2};
}

// The region's pixels grown to their 3 x 3 blocks, cut to Box.
TRegionBits Grown(const TRegionBits& Region, const TPixelBox& Box)
{
    TRegionBits grown(Region.Width(), Region.Height());
    const size_t stride = Region.Stride();
    // Pixel X sits at bit X + 1: the box's columns are bits MinX + 1 to MaxX + 1.
    const auto firstBit = static_cast<size_t>(Box.MinX) + 1;
    const auto lastBit = static_cast<size_t>(Box.MaxX) + 1;
    const size_t firstWord = firstBit / 64;
    const size_t lastWord = lastBit / 64;
    for (int32_t y = Box.MinY; y <= Box.MaxY; ++y) {
        uint64_t* out = grown.Row(y);
        for (int32_t from = y - 1; from <= y + 1; ++from) {
            const uint64_t* in = Region.Row(from);
            for (size_t i = firstWord; i <= lastWord; ++i) {
                const uint64_t before = i > 0 ? in[i - 1] >> 63 : 0;
                const uint64_t after = i + 1 < stride ? in[i + 1] << 63 : 0;
                out[i] |= in[i] | in[i] << 1 | in[i] >> 1 | before | after;
            }
        }
        out[firstWord] &= ~uint64_t{0} << (firstBit % 64);
        out[lastWord] &= ~uint64_t{0} >> (63 - lastBit % 64);
    }
    return grown;
}

// The cells the walk has passed, a bit each, in tiles of pixels made when the walk first reaches them.
class TWalkedCells
{
public:
    explicit TWalkedCells(const TPixelBox& Box)
        : FOriginX(Box.MinX - 1), FOriginY(Box.MinY - 1), FTilesAcross(TilesFor(Box.MaxX - Box.MinX + 3)),
          FTiles(static_cast<size_t>(FTilesAcross) * static_cast<size_t>(TilesFor(Box.MaxY - Box.MinY + 3)))
    {
    }

    bool Has(TPoint Cell) const
    {
        const std::unique_ptr<TTile>& tile = FTiles[TileIndex(Cell)];
        return tile != nullptr && ((*tile)[SlotIndex(Cell)] & CellBit(Cell)) != 0;
    }

    void Add(TPoint Cell)
    {
        std::unique_ptr<TTile>& tile = FTiles[TileIndex(Cell)];
        if (tile == nullptr)
            tile = std::make_unique<TTile>();
        (*tile)[SlotIndex(Cell)] |= CellBit(Cell);
    }

private:
    static constexpr int32_t kTileShift = 5;
    static constexpr int32_t kTileSide = 1 << kTileShift;
    // A bit for each of a pixel's 16 cells, row by row.
    using TTile = std::array<uint16_t, kTileSide * kTileSide>;

    static int32_t TilesFor(int32_t Pixels) { return (Pixels + kTileSide - 1) >> kTileShift; }

    size_t TileIndex(TPoint Cell) const
    {
        const TPoint pixel = PixelOf(Cell);
        return static_cast<size_t>((pixel.Y - FOriginY) >> kTileShift) * static_cast<size_t>(FTilesAcross) +
               static_cast<size_t>((pixel.X - FOriginX) >> kTileShift);
    }
    size_t SlotIndex(TPoint Cell) const
    {
        const TPoint pixel = PixelOf(Cell);
        return static_cast<size_t>(((pixel.Y - FOriginY) & (kTileSide - 1)) * kTileSide +
                                   ((pixel.X - FOriginX) & (kTileSide - 1)));
    }
    static uint16_t CellBit(TPoint Cell) { return static_cast<uint16_t>(1u << ((Cell.Y & 3) * 4 + (Cell.X & 3))); }

    int32_t FOriginX;
    int32_t FOriginY;
    int32_t FTilesAcross;
    std::vector<std::unique_ptr<TTile>> FTiles;
};

// Cells are numbered over the whole picture: pixel (x, y) holds cells 4x .. 4x + 3 across and 4y .. 4y + 3 down.
class TBorderWalk
{
public:
    TBorderWalk(const TRegionBits& Inside, const TPixelBox& Box) : FInside(Inside), FBox(Box), FWalked(Box) {}

    std::vector<TPoint> Outline()
    {
        const TPoint start = StartCell();
        return Corners(start, Walk(start));
    }

private:
    bool IsInside(int32_t X, int32_t Y) const { return FInside.Get(X, Y); }

    bool IsBorder(TPoint Cell) const
    {
        const TPoint p = PixelOf(Cell);
        if (IsInside(p.X, p.Y))
            return false;
        const int32_t across = Cell.X & 3;
        const int32_t down = Cell.Y & 3;
        return (across == 0 && IsInside(p.X - 1, p.Y)) || (across == 3 && IsInside(p.X + 1, p.Y)) ||
               (down == 0 && IsInside(p.X, p.Y - 1)) || (down == 3 && IsInside(p.X, p.Y + 1));
    }

    bool IsOpen(TPoint Cell) const { return IsBorder(Cell) && !FWalked.Has(Cell); }

    static TPoint Step(TPoint Cell, size_t Direction)
    {
        return TPoint{Cell.X + kTraceOrder[Direction].DX, Cell.Y + kTraceOrder[Direction].DY};
    }

    // The first pixel X >= the box's left on which row Set has its bit and row Clear (when given) has not.
    std::optional<int32_t> FirstPixel(int32_t Set, std::optional<int32_t> Clear) const
    {
        const uint64_t* set = FInside.Row(Set);
        const uint64_t* clear = Clear ? FInside.Row(*Clear) : nullptr;
        for (size_t i = (static_cast<size_t>(FBox.MinX) + 1) / 64; i < FInside.Stride(); ++i) {
            const uint64_t word = clear != nullptr ? set[i] & ~clear[i] : set[i];
            if (word != 0)
                return static_cast<int32_t>(i * 64 + static_cast<size_t>(std::countr_zero(word))) - 1;
        }
        return std::nullopt;
    }

    // The leftmost border cell's X on cell row Y: left of the row's first region pixel, or on the top (bottom)
    // cell row of a pixel, over the first region pixel of the row above (below) that is outside itself.
    std::optional<int32_t> LeftmostBorderCell(int32_t Y) const
    {
        const int32_t row = Y >> 2;
        std::optional<int32_t> left;
        const auto take = [&](std::optional<int32_t> pixel, int32_t offset) {
            if (pixel && (!left || kCellsPerPixel * *pixel + offset < *left))
                left = kCellsPerPixel * *pixel + offset;
        };
        if (row >= FBox.MinY && row <= FBox.MaxY)
            take(FirstPixel(row, std::nullopt), -1);
        if ((Y & 3) == 0)
            take(FirstPixel(row - 1, row), 0);
        if ((Y & 3) == 3)
            take(FirstPixel(row + 1, row), 0);
        return left;
    }

    // The border cell nearest the top-left corner of the border cells' box, the first in row order on ties. That
    // corner is the cell left of and above the box's first pixel; on each cell row the leftmost border cell is the
    // nearest, and rows further down than the best distance found cannot hold a nearer one.
    TPoint StartCell() const
    {
        const int32_t left = kCellsPerPixel * FBox.MinX - 1;
        const int32_t top = kCellsPerPixel * FBox.MinY - 1;
        const int32_t bottom = kCellsPerPixel * (FBox.MaxY + 1);
        int64_t best = std::numeric_limits<int64_t>::max();
        TPoint start{};
        for (int32_t y = top; y <= bottom; ++y) {
            const int64_t dy = y - top;
            if (dy * dy > best)
                break;
            const std::optional<int32_t> x = LeftmostBorderCell(y);
            if (!x)
                continue;
            const int64_t dx = *x - left;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                start = TPoint{*x, y};
            }
        }
        return start;
    }

    // The chain codes of the walk from Start: each round first the last direction once more, then the first open
    // cell in search order; closed back to the start when the walk ends a step away from it.
    std::vector<uint8_t> Walk(TPoint Start)
    {
        std::vector<uint8_t> codes;
        TPoint at = Start;
        FWalked.Add(at);
        size_t d = kNorthEast;
        const auto stepTo = [&](size_t direction) {
            at = Step(at, direction);
            FWalked.Add(at);
            codes.push_back(kTraceOrder[direction].Code);
        };
        for (;;) {
            if (IsOpen(Step(at, d)))
                stepTo(d);
            size_t found = 0;
            while (found < kTraceOrder.size() && !IsOpen(Step(at, found)))
                ++found;
            if (found == kTraceOrder.size())
                break;
            stepTo(found);
            d = found;
        }
        for (size_t i = 0; i < kTraceOrder.size(); ++i)
            if (Step(at, i) == Start) {
                codes.push_back(kTraceOrder[i].Code);
                break;
            }
        return codes;
    }

    // The start, then the point before every change of direction, in whole pixels: a cell's corner rounded down.
    static std::vector<TPoint> Corners(TPoint Start, const std::vector<uint8_t>& Codes)
    {
        const auto toPixels = [](TPoint p) {
            return TPoint{static_cast<int32_t>(static_cast<uint32_t>(p.X) >> 2),
                          static_cast<int32_t>(static_cast<uint32_t>(p.Y) >> 2)};
        };
        TPoint at{Start.X + 1, Start.Y + 1};
        std::vector<TPoint> corners{toPixels(at)};
        for (size_t i = 0; i < Codes.size(); ++i) {
            if (i > 0 && Codes[i] != Codes[i - 1])
                corners.push_back(toPixels(at));
            at = TPoint{at.X + kCodeStep[Codes[i]].X, at.Y + kCodeStep[Codes[i]].Y};
        }
        return corners;
    }

    const TRegionBits& FInside;
    TPixelBox FBox;
    TWalkedCells FWalked;
};

} // namespace

std::vector<TPoint> TraceWandOutline(const TRegionBits& Region, const TPixelBox& Box, bool MaxFilter)
{
    if (!MaxFilter)
        return TBorderWalk(Region, Box).Outline();
    const TRegionBits grown = Grown(Region, Box);
    return TBorderWalk(grown, Box).Outline();
}

} // namespace qm
