// Whole-pixel boxes. Qt's aliased raster engine lights a pixel when its centre lies inside the shape, a centre
// on the left or top edge falling outside and one on the right or bottom edge inside; pens of width 1 take its
// thin-line path instead, which lights both end pixels of a line (and clips otherwise). The rectangles below follow
// those rules, and the table test holds them against Qt pixel for pixel.
#include "platform/gfx/whole_pixel_box.h"

#include "platform/gfx/smooth_painter.h"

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
constexpr float kLargest = 1 << 20;

std::optional<int64_t> Whole(float v)
{
    if (!(std::fabs(v) <= kLargest) || v != std::floor(v))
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

// C x A / 255, rounded as Qt's raster engine rounds its blends.
uint8_t Scale(uint32_t c, uint32_t a)
{
    const uint32_t t = c * a;
    return static_cast<uint8_t>((t + (t >> 8) + 0x80) >> 8);
}

// The three colour bytes of a stored 32-bit pixel each scaled as Scale does, two at a time.
uint32_t ScalePacked(uint32_t pixel, uint32_t a)
{
    uint32_t rb = (pixel & 0xFF00FF) * a;
    rb = ((rb + ((rb >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    uint32_t g = ((pixel >> 8) & 0xFF) * a;
    g = (g + (g >> 8) + 0x80) & 0xFF00;
    return rb | g;
}

// Blends one colour over pixels of rows by its opacity, for every format the canvas draws on.
class TPixelWriter
{
public:
    TPixelWriter(const qm::TPixelSurface& s, qm::TArgb argb) : FSurface(s), FAlpha(argb >> 24)
    {
        const uint8_t channels[3] = {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                                     static_cast<uint8_t>(argb >> 16)};
        for (int i = 0; i < 3; ++i)
            FPremultiplied[i] = Scale(channels[i], FAlpha);
        for (uint32_t v = 0; v < 256; ++v)
            FKept[v] = Scale(v, 255 - FAlpha);
    }

    void Fill(TSpan span) const
    {
        span.Left = std::max<int64_t>(span.Left, 0);
        span.Top = std::max<int64_t>(span.Top, 0);
        span.Right = std::min<int64_t>(span.Right, FSurface.Width);
        span.Bottom = std::min<int64_t>(span.Bottom, FSurface.Height);
        if (span.IsEmpty() || FAlpha == 0)
            return;
        for (int64_t y = span.Top; y < span.Bottom; ++y)
            Row(FSurface.Row(static_cast<int32_t>(y)), static_cast<int32_t>(span.Left),
                static_cast<int32_t>(span.Right));
    }

private:
    // Blue, green, red of the colour over the pixel P.
    void Over(const uint8_t* p, uint8_t* out) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<uint8_t>(FPremultiplied[i] + FKept[p[i]]);
    }

    void Row(uint8_t* row, int32_t left, int32_t right) const
    {
        switch (FSurface.Format) {
        case pf32bit:
        case pfDevice: {
            uint32_t* const first = reinterpret_cast<uint32_t*>(row) + left;
            uint32_t* const last = reinterpret_cast<uint32_t*>(row) + right;
            // Stored 32-bit pixels keep their fourth byte 0, which the sum below leaves so.
            const uint32_t colour = Packed(), keep = 255 - FAlpha;
            if (keep == 0)
                std::fill(first, last, colour);
            else
                for (uint32_t* p = first; p != last; ++p)
                    *p = colour + ScalePacked(*p, keep);
            return;
        }
        case pf24bit: {
            uint8_t* const first = row + 3 * static_cast<ptrdiff_t>(left);
            uint8_t* const last = row + 3 * static_cast<ptrdiff_t>(right);
            if (FAlpha == 255) { // nothing of the pixel below is kept: the first pixel copied along, doubling
                if (first == last)
                    return;
                std::memcpy(first, FPremultiplied, 3);
                const size_t total = static_cast<size_t>(last - first);
                for (size_t done = 3; done < total;) {
                    const size_t n = std::min(done, total - done);
                    std::memcpy(first + done, first, n);
                    done += n;
                }
                return;
            }
            for (uint8_t* p = first; p != last; p += 3)
                Over(p, p);
            return;
        }
        default:
            // As a painter over a decoded scratch stores back only the pixels whose colour changed, so an
            // indexed pixel already showing the colour keeps its index.
            for (int32_t x = left; x < right; ++x) {
                TRGBQuad was = qm::DecodeTBitmapPixel(row, x, FSurface.Format, FSurface.Colors.data());
                was.rgbReserved = 0;
                const uint8_t in[3] = {was.rgbBlue, was.rgbGreen, was.rgbRed};
                uint8_t out[3];
                Over(in, out);
                const TRGBQuad now{out[0], out[1], out[2], 0};
                if (!(was == now))
                    qm::EncodeTBitmapPixel(row, x, FSurface.Format, FSurface.Colors.data(), FSurface.ColorCount, now);
            }
            return;
        }
    }

    // The colour at its opacity as a stored 32-bit pixel.
    uint32_t Packed() const
    {
        const uint8_t bytes[4] = {FPremultiplied[0], FPremultiplied[1], FPremultiplied[2], 0};
        uint32_t v = 0;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }

    const qm::TPixelSurface& FSurface;
    uint32_t FAlpha;
    uint8_t FPremultiplied[3];
    // What a channel's value keeps of itself under the colour, by value: one look-up per channel and pixel.
    uint8_t FKept[256];
};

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
    const std::optional<int64_t> x = Whole(X), y = Whole(Y), w = Whole(Width), h = Whole(Height), pw = Whole(penWidth);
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
    const TPixelWriter writer(Surface, Pen.Color);
    if (hole.IsEmpty()) {
        writer.Fill(outer);
        return true;
    }
    writer.Fill({outer.Left, outer.Top, outer.Right, hole.Top});
    writer.Fill({outer.Left, hole.Top, hole.Left, hole.Bottom});
    writer.Fill({hole.Right, hole.Top, outer.Right, hole.Bottom});
    writer.Fill({outer.Left, hole.Bottom, outer.Right, outer.Bottom});
    return true;
}

bool FillWholePixelBox(const TPixelSurface& Surface, const TSmoothBrush& Brush, float X, float Y, float Width,
                       float Height)
{
    const std::optional<int64_t> x = Whole(X), y = Whole(Y), w = Whole(Width), h = Whole(Height);
    if (!x || !y || !w || !h || *w < 0 || *h < 0 || Brush.Hatched)
        return false;
    if (!Surface.IsEmpty())
        TPixelWriter(Surface, Brush.Color).Fill({*x, *y, *x + *w, *y + *h});
    return true;
}

} // namespace qm
