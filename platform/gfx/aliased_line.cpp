// Aliased lines. Qt strokes a segment with a pen wider than a pixel, flat caps, as the rectangle around it, half
// the pen's width to each side. Its aliased raster engine moves each corner down to a multiple of 1/64 pixel, then
// walks every edge from its upper end in 16.16 fixed point: the first row's position rounded down, each further row
// adding the slope cut toward zero. A row is the line through the pixel centres; an edge covers the rows below its
// upper end down to and including its lower end, and a pixel is lit when its centre lies right of the leftmost
// crossing and at or left of the rightmost.
// A pen of one pixel takes Qt's thin-line path instead: one pixel for each pixel along the longer axis, from the
// lower end up to but not including the higher (both directions give the same pixels). Across it, Qt walks the
// line in 16.16 fixed point with the slope cut toward zero, from the middle of the first step when the line rises
// across the axis and from its start when it falls, and takes the pixel the walk is in.
// The table test holds both against Qt pixel for pixel, for the lines taken here.
#include "platform/gfx/aliased_line.h"

#include "platform/gfx/smooth_painter.h"
#include "platform/gfx/span_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr float kWidest = 16;
// Pens up to this width (Qt draws every pen below a pixel as one pixel) take the thin-line path.
constexpr float kThin = 1;
// Beyond this the table has not held the line against Qt (and the fixed point below would need wider numbers).
constexpr float kLargest = 1 << 20;
// Sub-pixel steps of the corners (26.6) and of the edge walk (16.16).
constexpr int64_t kCorner = 64;
constexpr int64_t kWalk = 65536;

struct TCorner
{
    int64_t X = 0, Y = 0; // in 1/64 pixel
};

bool Whole(float v)
{
    return std::fabs(v) <= kLargest && v == std::floor(v);
}

int64_t FloorDiv(int64_t a, int64_t b) // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Half the pen's width across the segment, in 1/64 pixel, when no corner falls within rounding of a step of the
// grid (there the bits of Qt's arithmetic decide the step, and the line goes to Qt).
std::optional<std::array<double, 2>> Offset(int64_t dx, int64_t dy, float width)
{
    if (dx == 0 || dy == 0) // exact either way: the offset is half the width along one axis
        return std::array<double, 2>{dy == 0 ? 0.0 : (dy > 0 ? -width : width) * kCorner / 2,
                                     dx == 0 ? 0.0 : (dx > 0 ? width : -width) * kCorner / 2};
    const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    const std::array<double, 2> offset{-dy / length * width / 2 * kCorner, dx / length * width / 2 * kCorner};
    for (double v : offset)
        if (std::fabs(v - std::round(v)) < 1e-4)
            return std::nullopt;
    return offset;
}

// The rectangle's corners in order around it, or nothing when the rasteriser does not reproduce Qt's line.
std::optional<std::array<TCorner, 4>> Corners(const qm::TSmoothPen& pen, float x1, float y1, float x2, float y2)
{
    if (!(pen.Width >= 2 && pen.Width <= kWidest) || pen.Width != std::floor(pen.Width))
        return std::nullopt;
    const auto a = std::array<int64_t, 2>{static_cast<int64_t>(x1) * kCorner, static_cast<int64_t>(y1) * kCorner};
    const auto b = std::array<int64_t, 2>{static_cast<int64_t>(x2) * kCorner, static_cast<int64_t>(y2) * kCorner};
    const std::optional<std::array<double, 2>> n = Offset(b[0] - a[0], b[1] - a[1], pen.Width);
    if (!n)
        return std::nullopt;
    const auto at = [&](const std::array<int64_t, 2>& p, double side) {
        return TCorner{p[0] + static_cast<int64_t>(std::floor(side * (*n)[0])),
                       p[1] + static_cast<int64_t>(std::floor(side * (*n)[1]))};
    };
    return std::array<TCorner, 4>{at(a, 1), at(b, 1), at(b, -1), at(a, -1)};
}

// Where one edge crosses the rows it covers, in 16.16 pixels.
class TEdge
{
public:
    TEdge(TCorner a, TCorner b)
    {
        if (a.Y > b.Y)
            std::swap(a, b);
        const int64_t dy = b.Y - a.Y;
        FEmpty = dy == 0;
        if (FEmpty)
            return;
        // The first row below the upper end; rows run through pixel centres, at 32/64 of each pixel.
        FFirst = FloorDiv(a.Y - kCorner / 2, kCorner) + 1;
        FLast = FloorDiv(b.Y - kCorner / 2, kCorner);
        const int64_t dx = b.X - a.X;
        const int64_t firstStep = FFirst * kCorner + kCorner / 2 - a.Y; // 1 .. 64
        FStart = a.X * (kWalk / kCorner) + FloorDiv(firstStep * dx * (kWalk / kCorner), dy);
        FSlope = dx * kWalk / dy; // cut toward zero
    }

    bool Covers(int64_t row) const { return !FEmpty && row >= FFirst && row <= FLast; }
    int64_t At(int64_t row) const { return FStart + (row - FFirst) * FSlope; }
    int64_t First() const { return FFirst; }
    int64_t Last() const { return FLast; }
    bool IsEmpty() const { return FEmpty; }

private:
    bool FEmpty = true;
    int64_t FFirst = 0, FLast = -1, FStart = 0, FSlope = 0;
};

// The first pixel whose centre lies right of X (16.16): a centre on X itself stays outside on the left and falls
// inside on the right.
int64_t PixelAfter(int64_t x)
{
    return FloorDiv(x + kWalk / 2, kWalk);
}

// Qt cuts an outline that crosses the surface's edge into a new one, with corners of its own.
bool Inside(const std::array<TCorner, 4>& corners, const qm::TPixelSurface& surface)
{
    return std::all_of(corners.begin(), corners.end(), [&](const TCorner& c) {
        return c.X >= 0 && c.Y >= 0 && c.X <= surface.Width * kCorner && c.Y <= surface.Height * kCorner;
    });
}

bool DrawWide(const qm::TPixelSurface& surface, const qm::TSmoothPen& pen, float x1, float y1, float x2, float y2)
{
    const std::optional<std::array<TCorner, 4>> corners = Corners(pen, x1, y1, x2, y2);
    if (!corners || !Inside(*corners, surface))
        return false;
    const qm::TSpanWriter writer(surface, pen.Color);
    const std::array<TEdge, 4> edges{TEdge((*corners)[0], (*corners)[1]), TEdge((*corners)[1], (*corners)[2]),
                                     TEdge((*corners)[2], (*corners)[3]), TEdge((*corners)[3], (*corners)[0])};
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    for (const TEdge& e : edges)
        if (!e.IsEmpty()) {
            top = std::min(top, e.First());
            bottom = std::max(bottom, e.Last());
        }
    for (int64_t row = top; row <= bottom; ++row) {
        int64_t left = INT64_MAX, right = INT64_MIN;
        for (const TEdge& e : edges)
            if (e.Covers(row)) {
                const int64_t x = e.At(row);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (left <= right)
            writer.Fill(PixelAfter(left), row, PixelAfter(right), row + 1);
    }
    return true;
}

// Qt's thin line between whole-number end points inside the surface.
bool DrawThin(const qm::TPixelSurface& surface, qm::TArgb colour, float x1, float y1, float x2, float y2)
{
    if (std::min({x1, y1, x2, y2}) < 0 || std::max(x1, x2) > surface.Width || std::max(y1, y2) > surface.Height)
        return false;
    const qm::TSpanWriter writer(surface, colour);
    // Along the longer axis (A) and across it (B), from the lower end.
    const bool steep = std::fabs(y2 - y1) > std::fabs(x2 - x1);
    std::array<int64_t, 2> from{static_cast<int64_t>(steep ? y1 : x1), static_cast<int64_t>(steep ? x1 : y1)};
    std::array<int64_t, 2> to{static_cast<int64_t>(steep ? y2 : x2), static_cast<int64_t>(steep ? x2 : y2)};
    if (from[0] > to[0])
        std::swap(from, to);
    const int64_t da = to[0] - from[0], db = to[1] - from[1];
    const auto put = [&](int64_t a0, int64_t a1, int64_t b) {
        if (steep)
            writer.Fill(b, a0, b + 1, a1);
        else
            writer.Fill(a0, b, a1, b + 1);
    };
    // Qt's walk across the axis in 16.16 fixed point, the slope cut toward zero; a rising line starts half a step on.
    const int64_t slope = db * kWalk / da;
    const int64_t start = db > 0 ? slope / 2 : 0;
    // Runs of steps that take the same pixel across the axis, each written at once.
    int64_t runStart = from[0], runB = 0;
    for (int64_t a = from[0]; a < to[0]; ++a) {
        const int64_t b = from[1] + FloorDiv(start + (a - from[0]) * slope, kWalk);
        if (a > runStart && b != runB) {
            put(runStart, a, runB);
            runStart = a;
        }
        runB = b;
    }
    if (to[0] > from[0])
        put(runStart, to[0], runB);
    return true;
}

} // namespace

namespace qm {

bool DrawAliasedLine(const TPixelSurface& Surface, const TSmoothPen& Pen, float X1, float Y1, float X2, float Y2)
{
    if (Surface.IsEmpty() || Pen.DashStyle != dsSolid || !Whole(X1) || !Whole(Y1) || !Whole(X2) || !Whole(Y2) ||
        (X1 == X2 && Y1 == Y2))
        return false;
    if (Pen.Width <= kThin)
        return DrawThin(Surface, Pen.Color, X1, Y1, X2, Y2);
    return DrawWide(Surface, Pen, X1, Y1, X2, Y2);
}

} // namespace qm
