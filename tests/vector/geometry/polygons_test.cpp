// Outline algorithms: simplification by growing tolerance down to any vertex count, and pixel staircases turned into
// straight pieces, with small cases worked out by hand and a disc traced by the magic wand.
#include "vector/geometry/polygons.h"

#include "core/bitmap/bitmap.h"
#include "processing/analysis/magic_wand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using TPolygon = std::vector<TPoint>;

// A closed pixel outline, one vertex per unit step: Count stairs of Across pixels right and Down pixels down from
// (X, Y), then straight back left along the bottom and up the left side.
TPolygon Staircase(int32_t Across, int32_t Down, int32_t Count, int32_t X = 0, int32_t Y = 0)
{
    TPolygon v;
    int32_t x = X, y = Y;
    for (int32_t i = 0; i < Count; ++i) {
        for (int32_t j = 0; j < Across; ++j)
            v.push_back({x++, y});
        for (int32_t j = 0; j < Down; ++j)
            v.push_back({x, y++});
    }
    while (x > X)
        v.push_back({x--, y});
    while (y > Y)
        v.push_back({x, y--});
    return v;
}

// The magic wand's outline of a disc of radius R centred at (R + 2, R + 2): its corners only, long runs as one edge.
TPolygon TracedDisc(int32_t R)
{
    TCVBitmap b;
    const int32_t side = 2 * R + 4;
    b.Allocate(side, side, cv24RGB);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const double dx = x + 0.5 - (R + 2), dy = y + 0.5 - (R + 2);
            std::fill_n(b.GetScanLine(y) + 3 * x, 3, dx * dx + dy * dy <= R * R ? 0 : 255);
        }
    int32_t count = 0;
    const auto points = _MakeMagicWandPoints(b, R + 2, R + 2, false, 0, count);
    return TPolygon(points.get(), points.get() + count);
}

bool IsSubsequence(const TPolygon& Part, const TPolygon& Whole)
{
    size_t at = 0;
    for (const TPoint& p : Whole)
        if (at < Part.size() && Part[at] == p)
            ++at;
    return at == Part.size();
}

struct TStairCase
{
    const char* Name;
    int32_t Across, Down, Count;
    TPolygon Expected;
};

TEST(Staircases, BecomeTheirStraightPieces)
{
    // 1:1 twice, by hand (1/32-pixel units, steps placed on the pixel-centre lattice): the steps' midpoints are
    // (32,16) (48,32) (64,48) (80,64) along the diagonal, (64,80) (32,80) along the bottom, (16,64) (16,32) up the
    // side. The first piece starts at (32,16) and takes the four diagonal steps (cone from (32,16)-(32,48) narrowed
    // to (48,32)-(48,64)) and ends at the last one's midpoint (80,64); the second turns there along the bottom to
    // (32,80); the third goes up the side and ends at (16,32), the last step's midpoint. Divided by 32: (1,0)
    // (2,2) (1,2) (0,1).
    const TStairCase cases[] = {
        {"1:1 x2", 1, 1, 2, {{1, 0}, {2, 2}, {1, 2}, {0, 1}}},
        {"1:1 x4", 1, 1, 4, {{1, 0}, {4, 4}, {1, 4}, {0, 1}}},
        {"2:1 x8", 2, 1, 8, {{1, 0}, {16, 8}, {1, 8}, {0, 1}}},
        {"1:2 x3", 1, 2, 3, {{1, 0}, {3, 6}, {1, 6}, {0, 1}}},
        {"1:3 x8", 1, 3, 8, {{1, 0}, {8, 24}, {1, 24}, {0, 1}}},
        // Flatter than 1:2 the first piece, which starts on the first step's row, cannot hold the whole run.
        {"3:1 x8", 3, 1, 8, {{1, 0}, {6, 1}, {24, 8}, {1, 8}, {0, 1}}},
    };
    for (const TStairCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto straight = qm::StraightenStaircase(Staircase(c.Across, c.Down, c.Count));
        ASSERT_TRUE(straight.has_value());
        EXPECT_EQ(*straight, c.Expected);
    }
}

TEST(Staircases, EdgesLongerThanAPixelCountAsThatManyStepsAndNegativeUnitsTruncateTowardZero)
{
    // The square of side 2 given by its corners only walks the same eight unit steps as given step by step.
    const TPolygon corners{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const TPolygon steps{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    EXPECT_FALSE(qm::StraightenStaircase(corners).has_value()) << "no fewer vertices than its four corners";
    const auto fromSteps = qm::StraightenStaircase(steps);
    ASSERT_TRUE(fromSteps.has_value());
    EXPECT_EQ(*fromSteps, (TPolygon{{1, 0}, {2, 1}, {2, 2}, {0, 2}, {0, 1}}));
    // A repeated vertex walks no step.
    TPolygon repeated = Staircase(1, 1, 2);
    repeated.insert(repeated.begin() + 3, repeated[2]);
    EXPECT_EQ(qm::StraightenStaircase(repeated), (TPolygon{{1, 0}, {2, 2}, {1, 2}, {0, 1}}));
    // Moved up and left by one pixel, the hand-worked staircase has its units 32 lower: the first vertex (32,16)
    // becomes (0,-16) and the last (16,32) (-16,0), both (0,0) after the division, not -1.
    const auto moved = qm::StraightenStaircase(Staircase(1, 1, 2, -1, -1));
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(*moved, (TPolygon{{0, 0}, {1, 1}, {0, 1}, {0, 0}}));
}

TEST(Staircases, OutlinesThatCannotBeStraightenedStayAsTheyAre)
{
    EXPECT_FALSE(qm::StraightenStaircase(TPolygon{{0, 0}, {5, 0}}).has_value()) << "two vertices";
    EXPECT_FALSE(qm::StraightenStaircase(TPolygon{{3, 3}}).has_value());
    EXPECT_FALSE(qm::StraightenStaircase(TPolygon{{0, 0}, {1, 0}, {0, 0}, {1, 0}}).has_value())
        << "an outline that walks straight back on itself";
}

TEST(Staircases, OutlinesTooWideOrTooLongAreRefusedBeforeAnyStepIsMade)
{
    constexpr int32_t kSpan = 1 << 24;
    const TPolygon cases[] = {
        {{0, 0}, {2000000000, 0}},
        {{0, 0}, {kSpan + 1, 1}, {1, 2}},
        {{-1000000000, 0}, {1000000000, 0}, {1000000000, 1}},
        // Within the span, but twice 2^23 unit steps: more than any traced outline walks.
        {{0, 0}, {1 << 23, 0}, {1 << 23, 1}, {0, 1}},
    };
    for (const TPolygon& c : cases)
        EXPECT_FALSE(qm::StraightenStaircase(c).has_value()) << c.size() << " vertices";
    EXPECT_TRUE(qm::OutlineSpanFits(TPolygon{{-kSpan / 2, 0}, {kSpan / 2, kSpan}}));
    EXPECT_FALSE(qm::OutlineSpanFits(TPolygon{{-kSpan / 2, 0}, {kSpan / 2 + 1, 0}}));
    EXPECT_FALSE(qm::OutlineSpanFits(TPolygon{{0, -kSpan / 2}, {0, kSpan / 2 + 1}}));
    // The staircase itself still straightens far from the origin, inside the span.
    EXPECT_TRUE(qm::StraightenStaircase(Staircase(1, 1, 2, kSpan, -kSpan)).has_value());
}

TEST(Staircases, ATracedDiscBecomesAPolygonOnItsCircle)
{
    const int32_t r = 20;
    const TPolygon disc = TracedDisc(r);
    ASSERT_GT(disc.size(), 40u);
    const auto straight = qm::StraightenStaircase(disc);
    ASSERT_TRUE(straight.has_value());
    const TPolygon& p = *straight;
    EXPECT_LT(p.size(), disc.size() / 3);
    EXPECT_GE(p.size(), 12u);
    double twiceArea = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(std::hypot(p[i].X - (r + 2.0), p[i].Y - (r + 2.0)), r, 1.5) << "vertex " << i;
        const TPoint a = p[i], b = p[(i + 1) % p.size()];
        twiceArea += double(a.X) * b.Y - double(b.X) * a.Y;
    }
    EXPECT_NEAR(std::abs(twiceArea) / 2, std::numbers::pi * r * r, 0.05 * std::numbers::pi * r * r);
}

TEST(Simplify, OneRoundDropsRepeatedAndStraightVerticesButKeepsTheEnds)
{
    // A square outline starting and ending mid-side, with a repeated corner and vertices along its sides.
    const TPolygon square{{5, 0}, {10, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}, {3, 0}};
    for (const int32_t max : {10, 50}) {
        EXPECT_EQ(qm::SimplifyOutline(square, max), (TPolygon{{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 0}}));
    }
    // One round at a tolerance: a vertex 2 away from its side stays at 1.9, goes at 2.
    const TPolygon bump{{0, 0}, {10, 2}, {20, 0}};
    EXPECT_EQ(qm::SimplifyRound(bump, 1.9).size(), 3u);
    EXPECT_EQ(qm::SimplifyRound(bump, 2.0), (TPolygon{{0, 0}, {20, 0}}));
    // The radial pre-filter keeps a vertex at exactly the tolerance from the last kept one, and Douglas-Peucker
    // then prefers it to its neighbour; a hair more tolerance and the neighbour stays instead.
    const TPolygon hook{{0, 0}, {10, 10}, {10, 13}, {20, 0}};
    EXPECT_EQ(qm::SimplifyRound(hook, 3.0), (TPolygon{{0, 0}, {10, 13}, {20, 0}}));
    EXPECT_EQ(qm::SimplifyRound(hook, 3.01), (TPolygon{{0, 0}, {10, 10}, {20, 0}}));
}

TEST(Simplify, ReachesAnyCountOfTwoOrMoreAndStopsAtTheEndsBelowTwo)
{
    const TPolygon disc = TracedDisc(30);
    for (const int32_t max : {-3, 0, 1, 2, 3, 5, 12, 40, 100}) {
        SCOPED_TRACE(max);
        const TPolygon fewer = qm::SimplifyOutline(disc, max);
        EXPECT_LE(fewer.size(), static_cast<size_t>(std::max(max, 2)));
        EXPECT_GE(fewer.size(), 2u);
        EXPECT_EQ(fewer.front(), disc.front());
        EXPECT_EQ(fewer.back(), disc.back());
        EXPECT_TRUE(IsSubsequence(fewer, disc)) << "only vertices of the outline remain, in order";
    }
    EXPECT_EQ(qm::SimplifyOutline(TPolygon{{4, 4}}, 0), (TPolygon{{4, 4}}));
}

TEST(Simplify, AnOutlineTooWideComesBackUnchanged)
{
    // Reaching two vertices here would take ten rounds per pixel of the apex's height.
    const TPolygon wide{{0, 0}, {1000000000, 1000000000}, {2000000000, 0}};
    EXPECT_EQ(qm::SimplifyOutline(wide, 2), wide);
}

} // namespace
