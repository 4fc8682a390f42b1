// Wide aliased lines written straight into the rows against the same lines stroked by Qt: a seeded table of
// segments in every direction and the edge cases around it give Qt's pixels exactly, on every surface layout, and
// the lines the rasteriser does not reproduce are left to Qt.
#include "platform/gfx/aliased_line.h"

#include "platform/gfx/canvas.h"
#include "platform/gfx/smooth_painter.h"
#include "platform/gfx/surface_paint.h"
#include "support/noise_surfaces.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using qm::MakeArgb;
using qm::TSmoothPainter;
using qm::TSmoothPen;

struct Segment
{
    float X1, Y1, X2, Y2;
};

// The stroke the smooth painter drew every aliased line with before rows were written directly, over the same
// pixels around the line (Qt cuts the outline at the edge of what it paints, so the bounds matter).
void QtStroke(const qm::TPixelSurface& s, const TSmoothPen& pen, const Segment& l)
{
    QPainterPath path;
    path.moveTo(l.X1, l.Y1);
    path.lineTo(l.X2, l.Y2);
    const QRectF box = path.controlPointRect();
    const double reach = std::max(1.0f, pen.Width) * 5.0 + 1, limit = std::numeric_limits<int32_t>::max() / 2.0;
    const double left = std::floor(box.left() - reach), top = std::floor(box.top() - reach);
    const double right = std::ceil(box.right() + reach) + 2, bottom = std::ceil(box.bottom() + reach) + 2;
    if (!(left > -limit && top > -limit && right < limit && bottom < limit))
        return;
    const TRect bounds = Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                              static_cast<int32_t>(bottom));
    qm::PaintOnSurface(s, bounds, [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPen q(QColor::fromRgba(pen.Color), std::max(1.0f, pen.Width));
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::SvgMiterJoin);
        q.setMiterLimit(10);
        p.setPen(q);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
}

// One surface of seeded noise drawn on twice: through the smooth painter and through Qt's stroke alone.
class Pair
{
public:
    Pair(TPixelFormat format, bool bottomUp, int32_t w, int32_t h)
        : FCopies(format, bottomUp, w, h, 777u + format * 13u + (bottomUp ? 5u : 0u))
    {
        FCanvas.SelectSurface(FCopies.Surface(0));
    }

    // Draws the line both ways on fresh noise; true when the pixels agree.
    bool Same(const TSmoothPen& pen, const Segment& l)
    {
        FCopies.Reset();
        FPainter.DrawLine(pen, l.X1, l.Y1, l.X2, l.Y2);
        QtStroke(FCopies.Surface(1), pen, l);
        return FCopies.Same();
    }

    const qm::TPixelSurface& Surface() const { return FCopies.Surface(0); }

private:
    qm::test::TNoiseSurfaces<2> FCopies;
    TCanvas FCanvas;
    TSmoothPainter FPainter{FCanvas};
};

// Opacities cycled through the tables.
constexpr std::array<qm::TArgb, 4> kInks{MakeArgb(255, 200, 30, 90), MakeArgb(128, 20, 230, 90),
                                         MakeArgb(77, 13, 250, 140), MakeArgb(0, 200, 30, 90)};

::testing::AssertionResult SameAsQt(Pair& pair, const TSmoothPen& pen, const Segment& l)
{
    if (pair.Same(pen, l))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pen " << pen.Width << " ink " << std::hex << pen.Color << std::dec
                                         << " line " << l.X1 << "," << l.Y1 << " -> " << l.X2 << "," << l.Y2;
}

// Whether the rows are written directly for this line (the probe is drawn on and thrown away).
bool Taken(const qm::TPixelSurface& like, const TSmoothPen& pen, const Segment& l)
{
    std::vector<uint8_t> scratch(static_cast<size_t>(std::abs(like.Stride) * like.Height));
    qm::TPixelSurface probe = like;
    probe.Bits = scratch.data() + (like.Stride < 0 ? -like.Stride * (like.Height - 1) : 0);
    return qm::DrawAliasedLine(probe, pen, l.X1, l.Y1, l.X2, l.Y2);
}

} // namespace

TEST(AliasedLine, SeededLinesInEveryDirectionMatchQt)
{
    Pair pair(pf32bit, false, 96, 72);
    uint32_t seed = 4242u;
    const auto next = [&seed](int32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
    };
    // End points on whole pixels, half pixels and anywhere, some past the surface's edges; thin lines, whole widths
    // 2 to 16 and a few between; every fourth line turned horizontal, vertical or diagonal.
    size_t taken = 0;
    constexpr size_t kLines = 4000;
    for (size_t i = 0; i < kLines; ++i) {
        const int32_t grid = i % 8 == 5 ? 2 : i % 8 == 6 ? 1000 : 1;
        const auto coordinate = [&](int32_t extent) {
            return static_cast<float>(next((extent + 8) * grid) - 4 * grid) / static_cast<float>(grid);
        };
        Segment l{coordinate(96), coordinate(72), coordinate(96), coordinate(72)};
        switch (i % 16) {
        case 3:
            l.Y2 = l.Y1;
            break;
        case 7:
            l.X2 = l.X1;
            break;
        case 11:
        case 15:
            l.Y2 = l.Y1 + (i % 32 < 16 ? 1.0f : -1.0f) * (l.X2 - l.X1);
            break;
        default:
            break;
        }
        const float width =
            i % 13 == 12 ? 1 + next(16) / 4.0f : static_cast<float>(1 + next(9) + (i % 29 == 0 ? 7 : 0));
        const TSmoothPen pen{kInks[i % kInks.size()], width};
        taken += Taken(pair.Surface(), pen, l);
        ASSERT_TRUE(SameAsQt(pair, pen, l)) << "line " << i;
    }
    // Much of the table goes through the rows: the comparison above is not Qt against itself.
    EXPECT_GT(taken, kLines / 3);
}

TEST(AliasedLine, EdgeCasesMatchQt)
{
    Pair pair(pf32bit, false, 40, 30);
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const Segment lines[] = {
        {10, 10, 10, 10}, // no length: nothing
        {5, 12, 30, 12},  // horizontal, both ways
        {30, 12, 5, 12},  //
        {20, 4, 20, 25},  // vertical, both ways
        {20, 25, 20, 4},  //
        {6, 5, 26, 25},   // diagonals in all four directions
        {26, 25, 6, 5},   //
        {6, 25, 26, 5},   //
        {26, 5, 6, 25},   //
        {4, 8, 36, 13},   // one of every octant
        {4, 8, 9, 27},    //
        {36, 8, 31, 27},  //
        {36, 8, 4, 13},   //
        {36, 22, 4, 17},  //
        {36, 22, 31, 3},  //
        {4, 22, 9, 3},    //
        {4, 22, 36, 17},  //
        {4, 0, 36, 0},    // along the surface's edges and into its corners
        {0, 4, 0, 26},    //
        {40, 4, 40, 26},  //
        {4, 30, 36, 30},  //
        {0, 1, 40, 1},    //
        {1, 0, 1, 30},    //
        {0, 0, 40, 30},   //
        {4, 4, 4, 4.5f},  // fractional end points
        {3.5f, 7.5f, 30.5f, 19.5f},
        {3.3f, 7.7f, 30.1f, 19.9f},
        {-20, 15, 60, 15},    // leaving the surface
        {12, -9, 30, 44},     //
        {-5, -5, 50, 40},     //
        {3e9f, 5, -3e9f, 20}, // beyond what the painter addresses
        {5, 5, inf, 20},      //
        {5, nan, 20, 20},     //
    };
    for (float width : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 8.0f, 16.0f, 0.25f, 1.5f, 2.5f, 17.0f})
        for (const Segment& l : lines)
            for (qm::TArgb ink : kInks)
                ASSERT_TRUE(SameAsQt(pair, TSmoothPen{ink, width}, l));
}

TEST(AliasedLine, LongLinesFollowQtsFixedPointWalk)
{
    // Long enough for the slope Qt cuts to 16 fractional bits to fall a pixel behind the true line.
    Pair pair(pf32bit, false, 920, 520);
    const Segment lines[] = {{10, 10, 900, 500}, {900, 500, 10, 10}, {167, 34, 398, 281}, {398, 281, 167, 34},
                             {900, 10, 10, 500}, {10, 510, 500, 10}, {5, 7, 913, 9},      {3, 515, 911, 5}};
    for (const Segment& l : lines)
        for (float width : {1.0f, 2.0f, 5.0f}) {
            ASSERT_TRUE(Taken(pair.Surface(), {kInks[0], width}, l)) << l.X1 << "," << l.Y1 << " pen " << width;
            ASSERT_TRUE(SameAsQt(pair, {kInks[0], width}, l));
        }
}

TEST(AliasedLine, EveryLayoutStoresTheSamePixelsAsQt)
{
    const Segment lines[] = {{2, 3, 17, 11}, {18, 2, 4, 12}, {3, 7, 16, 7}, {9, 1, 9, 13}};
    for (TPixelFormat format : {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit})
        for (bool bottomUp : {false, true}) {
            Pair pair(format, bottomUp, 20, 14);
            size_t n = 0;
            for (const Segment& l : lines)
                for (float width : {1.0f, 2.0f, 3.0f, 6.0f})
                    ASSERT_TRUE(SameAsQt(pair, TSmoothPen{kInks[n++ % kInks.size()], width}, l))
                        << "format " << int{format} << (bottomUp ? " bottom-up" : "");
        }
}

TEST(AliasedLine, TakesWholeSolidLinesInsideTheSurfaceAndLeavesTheRestToQt)
{
    Pair pair(pf32bit, false, 40, 30);
    const qm::TPixelSurface& s = pair.Surface();
    const TSmoothPen pen{kInks[0], 3};
    for (float width = 2; width <= 16; ++width)
        EXPECT_TRUE(Taken(s, {kInks[1], width}, {10, 12, 30, 20})) << width;
    EXPECT_TRUE(Taken(s, {kInks[1], 1}, {0, 0, 40, 30})) << "a thin line corner to corner";
    EXPECT_TRUE(Taken(s, {kInks[1], 0.25f}, {3, 4, 33, 21})) << "drawn as a thin line";
    EXPECT_TRUE(Taken(s, {kInks[0], 4, qm::dsSolid, qm::ljRound}, {3, 4, 33, 21})) << "joins play no part";
    EXPECT_TRUE(Taken(s, {kInks[0], 2}, {0, 1, 40, 1})) << "the outline along the edges";

    struct Declined
    {
        TSmoothPen Pen;
        Segment Line;
        const char* Why;
    };
    const Declined declined[] = {
        {{kInks[0], 1.5f}, {3, 4, 33, 21}, "between thin and two pixels"},
        {{kInks[0], 1}, {3, 4, 33, 31}, "a thin line past the bottom edge"},
        {{kInks[0], 1}, {-1, 4, 33, 21}, "a thin line past the left edge"},
        {{kInks[0], 2.5f}, {3, 4, 33, 21}, "a fractional width"},
        {{kInks[0], 17}, {3, 4, 33, 21}, "wider than the table holds"},
        {{kInks[0], 3, qm::dsDash}, {3, 4, 33, 21}, "dashed"},
        {pen, {3.5f, 4, 33, 21}, "a half-pixel end point"},
        {pen, {3, 4, 33, 21.25f}, "a fractional end point"},
        {pen, {0, 4, 33, 21}, "the outline crossing the left edge"},
        {pen, {3, 4, 38, 29}, "the outline crossing the bottom right corner"},
        {pen, {8, 8, 8, 8}, "no length"},
        {pen, {3, 4, 3e9f, 21}, "beyond the fixed-point range"},
        {pen, {3, 4, std::numeric_limits<float>::quiet_NaN(), 21}, "not a number"},
        {{kInks[0], 10}, {5, 5, 17, 21}, "a corner on the 1/64 grid, where Qt's rounding decides"},
    };
    for (const Declined& d : declined)
        EXPECT_FALSE(Taken(s, d.Pen, d.Line)) << d.Why;
    for (const Declined& d : declined)
        if (d.Pen.DashStyle == qm::dsSolid) { // the reference strokes solid lines only
            EXPECT_TRUE(SameAsQt(pair, d.Pen, d.Line)) << d.Why;
        }
}
