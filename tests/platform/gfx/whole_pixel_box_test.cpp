// Boxes written straight into the rows against the same boxes painted through Qt: every pen width, join, box
// size and position the shortcut takes, on every surface layout, gives Qt's pixels exactly.
#include "platform/gfx/whole_pixel_box.h"

#include "platform/gfx/canvas.h"
#include "platform/gfx/smooth_painter.h"
#include "support/noise_surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qm::MakeArgb;
using qm::TSmoothBrush;
using qm::TSmoothPainter;
using qm::TSmoothPen;

// Draws each box on two surfaces holding the same noise, one through a painter that may write the
// rows directly and one through a painter with that turned off, then compares them. Twins owns
// both sides: Both restores the noise and runs one drawing on each, and Same compares the results.
// Origins and inks are cycled over the sizes to keep the tables short. A box the shortcut declines
// compares Qt with Qt and proves nothing, so the last test calls the box functions directly to pin
// down which boxes are taken.
constexpr qm::TArgb kWholePixelBoxInk = MakeArgb(255, 200, 30, 90);

// Two identical surfaces of seeded noise, one drawn on with the shortcut and one through Qt only.
class Twins
{
public:
    // The seed differs by format and row direction, while the two surfaces of one object share it.
    // The default size is the one kOrigins is laid out for.
    Twins(TPixelFormat format, bool bottomUp, int32_t w = 24, int32_t h = 22)
        : FNoise(format, bottomUp, w, h, 12345u + format * 7u + (bottomUp ? 1u : 0u))
    {
        // The ink at both ends of the table: a pixel showing it keeps whichever index it has.
        if (const uint32_t count = FNoise.Surface(0).ColorCount; count > 0) {
            // Table entries run blue, green, red, so this is the ink with red 200, green 30 and
            // blue 90. Formats without a table have a count of 0 and skip this.
            FNoise.SetColour(0, {90, 30, 200, 0});
            FNoise.SetColour(count - 1, {90, 30, 200, 0});
        }
        for (size_t i = 0; i < 2; ++i)
            FCanvas[i].SelectSurface(FNoise.Surface(i));
        // Painter 1 is the Qt side; painter 0 keeps the setting it was made with.
        FPainter[1].SetWholePixelBoxes(false);
    }

    void SetSmoothingMode(qm::TSmoothingMode mode)
    {
        // Both painters change together, or the comparison would be between two modes.
        FPainter[0].SetSmoothingMode(mode);
        FPainter[1].SetSmoothingMode(mode);
    }

    template <typename Draw>
    void Both(Draw&& draw)
    {
        // Starting from fresh noise ties a difference to this one drawing. The callable runs
        // twice, so it is not forwarded.
        FNoise.Reset();
        draw(FPainter[0]);
        draw(FPainter[1]);
    }

    bool Same() const { return FNoise.Same(); }
    // Looks at surface 0 alone, the one Surface() hands out for direct calls.
    bool Untouched() const { return FNoise.Untouched(0); }
    const qm::TPixelSurface& Surface() const { return FNoise.Surface(0); }

private:
    qm::test::TNoiseSurfaces<2> FNoise;
    // Has to stay declared before FPainter: members are made in declaration order, and the
    // painters are built from these canvases.
    std::array<TCanvas, 2> FCanvas;
    std::array<TSmoothPainter, 2> FPainter{TSmoothPainter(FCanvas[0]), TSmoothPainter(FCanvas[1])};
};

// Origins cycled through the table: inside, on the edges and partly off every side of the 24 x 22 surface.
constexpr std::array<std::array<int32_t, 2>, 6> kOrigins{{{3, 2}, {-7, -4}, {0, 0}, {13, 9}, {-2, 11}, {16, -3}}};

// Opacities cycled through the table (five against six origins, so each meets every origin).
constexpr std::array<qm::TArgb, 5> kWholePixelBoxInks{kWholePixelBoxInk, MakeArgb(128, 200, 30, 90),
                                                      MakeArgb(77, 13, 250, 140), MakeArgb(0, 200, 30, 90),
                                                      MakeArgb(254, 255, 0, 1)};

// Sizes at which the sides of an outline meet or overlap, among them 0, and two with room inside
// for the thinner pens.
constexpr std::array<int32_t, 6> kSomeSizes{0, 1, 2, 3, 9, 20};

constexpr std::array<qm::TLineJoin, 4> kWholePixelBoxJoins{qm::ljMiter, qm::ljBevel, qm::ljRound, qm::ljMiterClipped};

} // namespace

TEST(WholePixelBox, OutlinesMatchQtForEveryWidthJoinSizeAndPosition)
{
    Twins twins(pf32bit, false);
    // The same size without pixels: asks whether the shortcut takes a box, drawing nothing.
    const qm::TPixelSurface probe{nullptr, 0, twins.Surface().Width, twins.Surface().Height};
    size_t n = 0;
    for (int32_t pw = 1; pw <= 8; ++pw)
        for (qm::TLineJoin join : kWholePixelBoxJoins)
            for (int32_t a = 0; a <= 20; ++a)
                for (int32_t b : kSomeSizes)
                    for (bool swap : {false, true}) {
                        // Swapping lets the height run through 0 to 20 as well as the width,
                        // without testing every pair of the two ranges.
                        const int32_t w = swap ? b : a, h = swap ? a : b;
                        // One counter picks origin and ink: n = 7 gives origin 1 and ink 2. It
                        // moves on in the pen below, before the skip, so declined boxes use up a
                        // step too.
                        const auto [x, y] = kOrigins[n % kOrigins.size()];
                        const TSmoothPen pen{kWholePixelBoxInks[n++ % kWholePixelBoxInks.size()],
                                             static_cast<float>(pw), qm::dsSolid, join};
                        // Outlines left to Qt are Qt's either way (the last test checks which are left).
                        if (!qm::OutlineWholePixelBox(probe, pen, x, y, w, h))
                            continue;
                        // The captures x = x and y = y make copies, because before C++20 a lambda
                        // cannot capture structured bindings directly.
                        twins.Both([&, x = x, y = y](TSmoothPainter& p) { p.DrawRectangle(pen, x, y, w, h); });
                        ASSERT_TRUE(twins.Same())
                            << "pen " << pw << " join " << int{join} << " ink " << std::hex << pen.Color << std::dec
                            << " box " << x << "," << y << " " << w << "x" << h;
                    }
}

TEST(WholePixelBox, FillsMatchQtForEverySizeAndPosition)
{
    // A bottom-up 24-bit surface, so that fills run over another layout than the outlines above.
    Twins twins(pf24bit, true);
    size_t n = 0;
    for (int32_t w = 0; w <= 20; ++w)
        for (int32_t h = 0; h <= 20; ++h) {
            const auto [x, y] = kOrigins[n % kOrigins.size()];
            const TSmoothBrush brush{kWholePixelBoxInks[n++ % kWholePixelBoxInks.size()]};
            // No probe here: a fill is compared whether or not the shortcut takes it.
            twins.Both([&, x = x, y = y](TSmoothPainter& p) { p.FillRectangle(brush, x, y, w, h); });
            ASSERT_TRUE(twins.Same()) << "box " << x << "," << y << " " << w << "x" << h;
        }
}

TEST(WholePixelBox, EveryLayoutStoresTheSamePixelsAsQt)
{
    struct Box
    {
        int32_t X, Y, W, H, Pen;
    };
    // Among them boxes cut by the left and top edges, boxes without width or height, and a pen of
    // 8 around a 3 x 3 box, which leaves no hole.
    static constexpr Box kBoxes[] = {{-3, 2, 9, 6, 1}, {1, 1, 7, 5, 3}, {2, -2, 12, 4, 2},
                                     {5, 3, 0, 6, 4},  {4, 4, 6, 0, 5}, {0, 0, 3, 3, 8}};
    for (TPixelFormat format : {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit})
        for (bool bottomUp : {false, true}) {
            // At 20 pixels a 1-bit row ends in the middle of its third byte, so neighbouring bits
            // in a shared byte are tested.
            Twins twins(format, bottomUp, 20, 14);
            size_t n = 0;
            for (const Box& b : kBoxes) {
                const TSmoothPen pen{kWholePixelBoxInks[n++ % kWholePixelBoxInks.size()], static_cast<float>(b.Pen)};
                // The counter has moved on, so the fill takes the ink after the outline's: the
                // first box is outlined with ink 0 and filled with ink 1.
                const TSmoothBrush brush{kWholePixelBoxInks[n % kWholePixelBoxInks.size()]};
                twins.Both([&](TSmoothPainter& p) { p.DrawRectangle(pen, b.X, b.Y, b.W, b.H); });
                ASSERT_TRUE(twins.Same()) << "format " << int{format} << (bottomUp ? " bottom-up" : "") << " outline "
                                          << b.X << "," << b.Y << " " << b.W << "x" << b.H << " pen " << b.Pen;
                twins.Both([&](TSmoothPainter& p) { p.FillRectangle(brush, b.X, b.Y, b.W, b.H); });
                ASSERT_TRUE(twins.Same()) << "format " << int{format} << (bottomUp ? " bottom-up" : "") << " fill "
                                          << b.X << "," << b.Y << " " << b.W << "x" << b.H;
            }
        }
}

TEST(WholePixelBox, TakesSquareCornersAndLeavesEverythingElseToQt)
{
    Twins twins(pf32bit, false);
    const qm::TPixelSurface& s = twins.Surface();
    // Left to Qt, with the surface untouched.
    const TSmoothPen declined[] = {
        {kWholePixelBoxInk, 3, qm::dsSolid, qm::ljRound},
        {kWholePixelBoxInk, 2, qm::dsSolid, qm::ljBevel},
        {kWholePixelBoxInk, 2, qm::dsDash},
        {kWholePixelBoxInk, 1.5f},
        {kWholePixelBoxInk, 9},
    };
    for (const TSmoothPen& pen : declined)
        EXPECT_FALSE(qm::OutlineWholePixelBox(s, pen, 2, 3, 9, 7)) << pen.Width << " " << pen.LineJoin;
    EXPECT_FALSE(qm::OutlineWholePixelBox(s, {MakeArgb(128, 200, 30, 90), 1}, 2, 3, 1, 7))
        << "a translucent thin outline meeting itself";
    EXPECT_FALSE(qm::OutlineWholePixelBox(s, {kWholePixelBoxInk, 2}, 2.5f, 3, 9, 7));
    EXPECT_FALSE(qm::OutlineWholePixelBox(s, {kWholePixelBoxInk, 2}, 2, 3, 9.25f, 7));
    // 2e7 is a whole number, so it is turned down for its size and not for a fraction.
    EXPECT_FALSE(qm::OutlineWholePixelBox(s, {kWholePixelBoxInk, 2}, 2e7f, 3, 9, 7))
        << "beyond the sizes held against Qt";
    // The hatch alone decides: both colours given are the same ink, and the box is still declined.
    EXPECT_FALSE(
        qm::FillWholePixelBox(s, TSmoothBrush{kWholePixelBoxInk, true, qm::hsCross, kWholePixelBoxInk}, 2, 3, 9, 7));
    EXPECT_FALSE(qm::FillWholePixelBox(s, TSmoothBrush{kWholePixelBoxInk}, 2, 3.5f, 9, 7));
    // Has to come before the calls below, which do write. The noise was not reset since the start,
    // so this covers every declined call above.
    EXPECT_TRUE(twins.Untouched());

    // Taken: what the tables above hold against Qt.
    for (int32_t pw = 1; pw <= 8; ++pw) {
        // Widths 1 to 8 are taken with the default join; 9 was declined above.
        EXPECT_TRUE(qm::OutlineWholePixelBox(s, {kWholePixelBoxInk, static_cast<float>(pw)}, 2, 3, 9, 7)) << pw;
        EXPECT_TRUE(qm::OutlineWholePixelBox(
            s, {kWholePixelBoxInk, static_cast<float>(pw), qm::dsSolid, qm::ljMiterClipped}, 2, 3, 9, 7))
            << pw;
    }
    // Joins have their own limits: round is taken at width 2 and declined at 3, bevel is taken at
    // 1 and declined at 2.
    EXPECT_TRUE(qm::OutlineWholePixelBox(s, {kWholePixelBoxInk, 2, qm::dsSolid, qm::ljRound}, 2, 3, 9, 7));
    EXPECT_TRUE(qm::OutlineWholePixelBox(s, {kWholePixelBoxInk, 1, qm::dsSolid, qm::ljBevel}, 2, 3, 9, 7));
    // Below 1 a fraction is accepted, while 1.5 was declined.
    EXPECT_TRUE(qm::OutlineWholePixelBox(s, {kWholePixelBoxInk, 0.5f}, 2, 3, 9, 7)) << "thinner pens draw 1 pixel wide";
    // Starts 4 pixels off the left edge, so 5 of its 9 columns land on the surface.
    EXPECT_TRUE(qm::FillWholePixelBox(s, TSmoothBrush{kWholePixelBoxInk}, -4, 3, 9, 7));

    // Antialiased boxes always go through Qt.
    twins.SetSmoothingMode(qm::smAntiAlias);
    // The direct calls above wrote to surface 0 alone; Both restores the noise on the two surfaces
    // first, without which they would differ already.
    twins.Both([](TSmoothPainter& p) {
        p.DrawRectangle({kWholePixelBoxInk, 2}, 2, 3, 9, 7);
        p.FillRectangle(TSmoothBrush{kWholePixelBoxInk}, 4, 5, 5, 3);
    });
    EXPECT_TRUE(twins.Same());
}
