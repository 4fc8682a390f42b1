// Small aliased polygons laid down from remembered masks against the same polygons drawn by Qt each time: a seeded
// table of outlines and fills, every pen width and join, drawn twice in different places (the second from the
// mask), gives Qt's pixels exactly on every surface layout.
#include "platform/gfx/shape_masks.h"

#include "platform/gfx/canvas.h"
#include "platform/gfx/smooth_painter.h"
#include "support/noise_surfaces.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using qm::MakeArgb;

// Room for the widest pens' reach around most shapes, so that most draws go through masks; some still lie near or
// across an edge and go to Qt.
constexpr int32_t kSurfaceWidth = 256, kSurfaceHeight = 200;

// Masks back on however a test ends.
struct MasksOff
{
    MasksOff() { qm::SetShapeMasks(false); }
    ~MasksOff() { qm::SetShapeMasks(true); }
};

class Polygons
{
public:
    explicit Polygons(uint32_t Seed) : FSeed(Seed) {}

    int32_t Next(int32_t Range)
    {
        FSeed = FSeed * 1664525u + 1013904223u;
        return static_cast<int32_t>((FSeed >> 8) % static_cast<uint32_t>(Range));
    }

    // Three to five points within Size of each other, placed anywhere on the surface (some near or across an edge).
    std::vector<TPoint> Shape(int32_t Size)
    {
        const int32_t x = Next(kSurfaceWidth + 20) - 10, y = Next(kSurfaceHeight + 20) - 10;
        std::vector<TPoint> points(static_cast<size_t>(3 + Next(3)));
        for (TPoint& p : points)
            p = {x + Next(Size) - Size / 2, y + Next(Size) - Size / 2};
        return points;
    }

    // The same shape moved by whole pixels.
    static std::vector<TPoint> Moved(std::vector<TPoint> Points, int32_t Dx, int32_t Dy)
    {
        for (TPoint& p : Points)
            p = {p.X + Dx, p.Y + Dy};
        return Points;
    }

private:
    uint32_t FSeed;
};

// A join past the named ones is drawn as Qt's clipped miter too.
constexpr std::array<qm::TLineJoin, 5> kJoins{qm::ljMiter, qm::ljBevel, qm::ljRound, qm::ljMiterClipped,
                                              static_cast<qm::TLineJoin>(7)};
constexpr std::array<float, 7> kWidths{0.5f, 1, 2, 3, 4, 6, 2.5f};
constexpr std::array<qm::TArgb, 3> kColours{MakeArgb(255, 200, 30, 90), MakeArgb(128, 20, 230, 90),
                                            MakeArgb(77, 13, 250, 140)};

// Each shape outlined and filled twice, in two places, through masks on surface 0 and through Qt on surface 1.
void DrawTable(TPixelFormat Format, bool BottomUp, uint32_t Seed, int32_t Count)
{
    qm::test::TNoiseSurfaces<2> noise(Format, BottomUp, kSurfaceWidth, kSurfaceHeight, Seed);
    std::array<TCanvas, 2> canvas;
    for (size_t i = 0; i < 2; ++i)
        canvas[i].SelectSurface(noise.Surface(i));
    std::array<qm::TSmoothPainter, 2> painter{qm::TSmoothPainter(canvas[0]), qm::TSmoothPainter(canvas[1])};
    Polygons table(Seed);
    for (int32_t i = 0; i < Count; ++i) {
        const std::vector<TPoint> first = table.Shape(4 + table.Next(30));
        const std::vector<TPoint> second = Polygons::Moved(first, table.Next(41) - 20, table.Next(41) - 20);
        const qm::TSmoothPen pen{kColours[i % kColours.size()], kWidths[i % kWidths.size()], qm::dsSolid,
                                 kJoins[(i / 3) % kJoins.size()]};
        const qm::TSmoothBrush brush{kColours[(i + 1) % kColours.size()]};
        noise.Reset();
        for (size_t side = 0; side < 2; ++side) {
            const auto off = side == 1 ? std::make_unique<MasksOff>() : nullptr;
            for (const std::vector<TPoint>* shape : {&first, &second}) {
                painter[side].DrawPolygon(pen, *shape);
                painter[side].FillPolygon(brush, *shape);
            }
        }
        ASSERT_TRUE(noise.Same()) << "shape " << i << " format " << Format << " bottom-up " << BottomUp;
    }
}

} // namespace

TEST(ShapeMasks, OutlinesAndFillsMatchQtWhereverTheyLie)
{
    DrawTable(pf32bit, false, 7u, 1500);
    DrawTable(pf24bit, false, 11u, 600);
}

TEST(ShapeMasks, EveryLayoutStoresTheSamePixelsAsQt)
{
    for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit})
        for (const bool bottomUp : {false, true})
            DrawTable(format, bottomUp, 100u + format, 60);
}

TEST(ShapeMasks, TakesShapesInsideTheSurfaceAndDrawsEachShapeOnce)
{
    qm::test::TNoiseSurfaces<1> noise(pf32bit, false, kSurfaceWidth, kSurfaceHeight, 3u);
    int32_t drawn = 0;
    const auto draw = [&drawn](QPainter& p) {
        ++drawn;
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(40, 30, 50, 37);
    };
    // Points no other test uses, so the first call below meets an empty entry.
    const std::vector<TPoint> inside{{40, 30}, {50, 37}, {41, 36}, {44, 33}, {49, 31}, {40, 37}};
    const qm::TShapeStyle style{99, 2, 0};
    EXPECT_TRUE(qm::DrawThroughMask(noise.Surface(0), MakeArgb(255, 1, 2, 3), inside, style, 10, draw));
    EXPECT_EQ(drawn, 1);
    EXPECT_FALSE(noise.Untouched(0));
    EXPECT_TRUE(qm::DrawThroughMask(noise.Surface(0), MakeArgb(255, 1, 2, 3), Polygons::Moved(inside, 12, 20), style,
                                    10, draw));
    EXPECT_EQ(drawn, 1) << "the same shape elsewhere comes from its mask";
    // The points' box grown by the reach must lie inside the surface: Qt clips shapes at the edge otherwise.
    noise.Reset();
    for (const auto& [dx, dy] :
         std::array<std::array<int32_t, 2>, 4>{{{-31, 0}, {0, -21}, {kSurfaceWidth - 60, 0}, {0, kSurfaceHeight - 47}}})
        EXPECT_FALSE(qm::DrawThroughMask(noise.Surface(0), MakeArgb(255, 1, 2, 3), Polygons::Moved(inside, dx, dy),
                                         style, 10, draw));
    EXPECT_TRUE(noise.Untouched(0));
    {
        const MasksOff off;
        EXPECT_FALSE(qm::DrawThroughMask(noise.Surface(0), MakeArgb(255, 1, 2, 3), inside, style, 10, draw));
    }
    EXPECT_EQ(drawn, 1);
}
