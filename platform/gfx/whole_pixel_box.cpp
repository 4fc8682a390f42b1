// Whole-pixel boxes. Qt's aliased raster engine lights a pixel when its centre lies inside the shape, a centre
// on the left or top edge falling outside and one on the right or bottom edge inside; pens of width 1 take its
// thin-line path instead, which lights both end pixels of a line (and clips otherwise). The rectangles below follow
// those rules, and the table test holds them against Qt pixel for pixel.
#include "platform/gfx/whole_pixel_box.h"

#include "platform/gfx/smooth_painter.h"
#include "platform/gfx/span_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Pixels [Left, Right) x [Top, Bottom), possibly empty.
struct TSpan
{
    int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
};

// Beyond this Qt's fixed-point geometry, and the painter's own bounds, behave otherwise; the table covers boxes
// near the surface.
constexpr float kLargestBoxEdge = 1 << 20;

std::optional<int64_t> WholeCoordinate(float v)
{
    if (!(std::fabs(v) <= kLargestBoxEdge) || v != std::floor(v))
        return std::nullopt;
    return static_cast<int64_t>(v);
}

int64_t FloorHalf(int64_t twice)
{
    return twice >= 0 ? twice / 2 : -((-twice + 1) / 2);
}

// The pixels whose centres lie in (A, B], with A and B given doubled (so half pixels stay whole numbers).
std::pair<int64_t, int64_t> Centres(int64_t a2, int64_t b2)
{
    return {FloorHalf(a2 - 1) + 1, FloorHalf(b2 - 1) + 1};
}

TSpan Box(int64_t a2l, int64_t a2t, int64_t b2r, int64_t b2b)
{
    const auto [l, r] = Centres(a2l, b2r);
    const auto [t, b] = Centres(a2t, b2b);
    return {l, t, r, b};
}

// Joins that leave a box's corners square at this width: miters always, round joins up to 2 pixels and bevels
// at 1 pixel, where their cut lies within the corner pixel. A flat box turns back on itself: there only the
// miter that falls back to a bevel ends the line flat (a clipped miter or a round join sticks out past the ends).
bool SquareCorners(qm::TLineJoin join, int64_t width, bool flat)
{
    if (flat && width > 1)
        return join == qm::ljMiter;
    switch (join) {
    case qm::ljMiter:
    case qm::ljMiterClipped:
        return true;
    case qm::ljRound:
        return width <= 2;
    case qm::ljBevel:
        return width <= 1;
    }
    return false;
}

} // namespace

namespace qm {

bool OutlineWholePixelBox(const TPixelSurface& Surface, const TSmoothPen& Pen, float X, float Y, float Width,
                          float Height)
{
    const float penWidth = std::max(1.0f, Pen.Width);
    const std::optional<int64_t> x = WholeCoordinate(X), y = WholeCoordinate(Y), w = WholeCoordinate(Width),
                                 h = WholeCoordinate(Height), pw = WholeCoordinate(penWidth);
    if (!x || !y || !w || !h || !pw || *w < 0 || *h < 0 || *pw > 8 || Pen.DashStyle != dsSolid ||
        !SquareCorners(Pen.LineJoin, *pw, *w == 0 || *h == 0))
        return false;
    // Qt's thin lines of boxes flat or one pixel across meet themselves, and it blends those pixels twice.
    if (*pw == 1 && (Pen.Color >> 24) != 0xFF && (*w <= 1 || *h <= 1))
        return false;
    if (*w == 0 && *h == 0)
        return true;
    TSpan outer, hole;
    if (*pw == 1) {
        outer = {*x, *y, *x + *w + 1, *y + *h + 1};
        hole = {*x + 1, *y + 1, *x + *w, *y + *h};
        // Qt clips thin lines to the surface by its own rule, which loses pixels of lines running off it.
        if (outer.Left < 0 || outer.Top < 0 || outer.Right > Surface.Width || outer.Bottom > Surface.Height)
            return false;
    } else {
        // A box flat in one direction is a line there and back: its ends get no join beyond the line.
        const int64_t padX = *w == 0 || *h > 0 ? *pw : 0, padY = *h == 0 || *w > 0 ? *pw : 0;
        outer = Box(2 * *x - padX, 2 * *y - padY, 2 * (*x + *w) + padX, 2 * (*y + *h) + padY);
        if (*w > 0 && *h > 0)
            hole = Box(2 * *x + *pw, 2 * *y + *pw, 2 * (*x + *w) - *pw, 2 * (*y + *h) - *pw);
    }
    if (Surface.IsEmpty())
        return true;
    const TSpanWriter writer(Surface, Pen.Color);
    if (hole.IsEmpty()) {
        writer.Fill(outer.Left, outer.Top, outer.Right, outer.Bottom);
        return true;
    }
    writer.Fill(outer.Left, outer.Top, outer.Right, hole.Top);
    writer.Fill(outer.Left, hole.Top, hole.Left, hole.Bottom);
    writer.Fill(hole.Right, hole.Top, outer.Right, hole.Bottom);
    writer.Fill(outer.Left, hole.Bottom, outer.Right, outer.Bottom);
    return true;
}

bool FillWholePixelBox(const TPixelSurface& Surface, const TSmoothBrush& Brush, float X, float Y, float Width,
                       float Height)
{
    const std::optional<int64_t> x = WholeCoordinate(X), y = WholeCoordinate(Y), w = WholeCoordinate(Width),
                                 h = WholeCoordinate(Height);
    if (!x || !y || !w || !h || *w < 0 || *h < 0 || Brush.Hatched)
        return false;
    if (!Surface.IsEmpty())
        TSpanWriter(Surface, Brush.Color).Fill(*x, *y, *x + *w, *y + *h);
    return true;
}

} // namespace qm
