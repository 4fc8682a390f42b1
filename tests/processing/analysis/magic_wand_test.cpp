// The magic wand: the outline polygon of the region around a seed, the region in a mask, and the close pixels of
// the whole picture.
#include "processing/analysis/magic_wand.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "core/pixel_format_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Draws small pictures from text, runs the wand on them and compares what comes back with answers
// worked out by hand. Draw makes the bitmap, Outline turns the returned point array into a vector,
// and MaskRows turns a mask back into text, so a failed comparison prints readable rows. The
// parameterised tests run in colour and in grey; the MagicWandSeeds tests use cv24RGB and cover
// refused input, a region filling the picture and random regions. Tests share no state: each draws
// its own pictures and allocates its own masks.
constexpr TRGB kInk{50, 100, 200};

// A picture drawn from rows of text: '#' the ink colour, '.' black, a digit d the ink with d added to its red.
// cv8g pictures hold the red value as their grey.
void Draw(TCVBitmap& b, TCVPixelFormat format, const std::vector<std::string>& rows)
{
    // The first row sets the width, so rows must not be empty and no later row may be shorter.
    const auto width = static_cast<int32_t>(rows[0].size());
    const auto height = static_cast<int32_t>(rows.size());
    ASSERT_TRUE(b.Allocate(width, height, format));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const char ch = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            TRGB c = ch == '.' ? TRGB{0, 0, 0} : kInk;
            // '3' gives red 53, a distance of 3 from the ink. As only red changes, and grey is
            // taken from red, a digit lies equally far from the ink in both formats.
            if (ch >= '0' && ch <= '9')
                c.r = static_cast<uint8_t>(c.r + (ch - '0'));
            // Any format but cv24RGB goes through the 8-bit setter, so a further format needs its
            // own branch here.
            if (format == cv24RGB)
                b.SetPixels_cv24RGB(x, y, c);
            else
                b.SetPixels_cv8(x, y, c.r);
        }
}

// A picture of Width x Height black pixels with the ink at the listed points.
std::vector<std::string> Points(int32_t width, int32_t height, const std::vector<TPoint>& ink)
{
    // The points index the rows unchecked, so each must lie within width and height.
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    for (const TPoint& p : ink)
        rows[static_cast<size_t>(p.Y)][static_cast<size_t>(p.X)] = '#';
    return rows;
}

std::vector<TPoint> Outline(TCVBitmap& b, int32_t x, int32_t y, bool maxFilter, int32_t tolerance)
{
    int32_t count = -1;
    const std::unique_ptr<TPoint[]> points = _MakeMagicWandPoints(b, x, y, maxFilter, tolerance, count);
    // No outline becomes an empty vector, and count is then not used as a length.
    if (points == nullptr)
        return {};
    return std::vector<TPoint>(points.get(), points.get() + count);
}

// The mask's pixels as rows of text, '#' for non-zero.
std::vector<std::string> MaskRows(const TCVMask& m)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < m.GetHeight(); ++y) {
        std::string s;
        // Any non-zero value counts, so a 1-bit mask holding 1 and an 8-bit mask holding 200 give
        // the same text.
        for (int32_t x = 0; x < m.GetWidth(); ++x)
            s += m.GetPixel(x, y) != 0 ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

// GoogleTest builds test names from this, so the result may hold only letters, digits and
// underscores.
std::string FormatName(TCVPixelFormat f)
{
    return f == cv24RGB ? "cv24RGB" : "cv8g";
}

// Carries only the pixel format, which the test bodies read through GetParam.
class MagicWand : public ::testing::TestWithParam<TCVPixelFormat>
{
};

TEST_P(MagicWand, OutlinesFollowThePixelEdges)
{
    struct Case
    {
        const char* name;
        std::vector<TPoint> ink;
        TPoint seed;
        bool maxFilter;
        std::vector<TPoint> vertices;
    };
    // Vertices are pixel edges, not pixel centres: pixel (5,5) spans 5 to 6 on both axes. An
    // outward corner is listed twice, because the walk cuts it with a diagonal step and so changes
    // direction at both ends of that step; the top-left corner supplies the first and the last
    // point instead. An inward corner turns at once and is listed once, like (1,1) in the L, which
    // makes 5 * 2 + 1 = 11 points.
    const Case cases[] = {
        {"single pixel", {{5, 5}}, {5, 5}, false, {{5, 5}, {6, 5}, {6, 5}, {6, 6}, {6, 6}, {5, 6}, {5, 6}, {5, 5}}},
        {"2 x 2",
         {{5, 5}, {6, 5}, {5, 6}, {6, 6}},
         {6, 6},
         false,
         {{5, 5}, {7, 5}, {7, 5}, {7, 7}, {7, 7}, {5, 7}, {5, 7}, {5, 5}}},
        {"L",
         {{0, 0}, {0, 1}, {1, 1}},
         {0, 1},
         false,
         {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 1}, {2, 2}, {2, 2}, {0, 2}, {0, 2}, {0, 0}}},
        // The max filter grows each pixel within the region's box only: the L becomes its 2 x 2 box.
        {"L, max filter",
         {{0, 0}, {0, 1}, {1, 1}},
         {0, 0},
         true,
         {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {2, 2}, {0, 2}, {0, 2}, {0, 0}}},
        {"single pixel, max filter",
         {{5, 5}},
         {5, 5},
         true,
         {{5, 5}, {6, 5}, {6, 5}, {6, 6}, {6, 6}, {5, 6}, {5, 6}, {5, 5}}},
        // A ring around a hole: the outer border only, as for the full 3 x 3 square.
        {"hole",
         {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}},
         {3, 2},
         false,
         {{2, 2}, {5, 2}, {5, 2}, {5, 5}, {5, 5}, {2, 5}, {2, 5}, {2, 2}}},
        // Touching only at a corner: the seed's pixel alone.
        {"corner", {{1, 1}, {2, 2}}, {2, 2}, false, {{2, 2}, {3, 2}, {3, 2}, {3, 3}, {3, 3}, {2, 3}, {2, 3}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCVBitmap picture;
        // The 9 x 8 picture leaves room around the largest ink coordinate, 5, so these outlines
        // never meet the right or bottom picture edge.
        Draw(picture, GetParam(), Points(9, 8, c.ink));
        EXPECT_EQ(Outline(picture, c.seed.X, c.seed.Y, c.maxFilter, 0), c.vertices);
    }
}

TEST_P(MagicWand, ToleranceIsInclusiveOnEveryChannel)
{
    TCVBitmap picture;
    Draw(picture, GetParam(), {"#3#4", "...."});
    // One mask serves all four calls. Each expected set contains the one before it, so pixels left
    // from an earlier call do not upset a later comparison.
    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(4, 2, 8));
    // The third pixel has the seed's colour but stays unset, as the '3' between them is not close
    // at tolerance 0 and cuts the connection.
    _MakeMagicWandPointsEx(picture, 0, 0, false, 0, mask, 255);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"#...", "...."})) << "tolerance 0: equal colours only";
    // The reds are 50, 53, 50 and 54. At tolerance 3 the second pixel is just close enough and
    // joins the third to the seed, while the fourth, 4 away, stays out.
    _MakeMagicWandPointsEx(picture, 0, 0, false, 3, mask, 255);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"###.", "...."}));
    _MakeMagicWandPointsEx2(picture, 0, 0, 3, mask, 255);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"###.", "...."}));
    _MakeMagicWandPointsEx2(picture, 0, 0, 4, mask, 255);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"####", "...."}));
}

TEST_P(MagicWand, MasksHoldTheRegionOrEveryClosePixel)
{
    TCVBitmap picture;
    Draw(picture, GetParam(),
         {
             "........",
             ".###....",
             ".#.#....",
             ".###....",
             "....#...",
             "........",
         });
    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(8, 6, 8));
    // The ink at (4,4) touches the ring only diagonally at (3,3), and the region grows only
    // through horizontal and vertical neighbours.
    _MakeMagicWandPointsEx(picture, 2, 1, false, 0, mask, 200);
    const std::vector<std::string> ring{
        "........", ".###....", ".#.#....", ".###....", "........", "........",
    };
    EXPECT_EQ(MaskRows(mask), ring) << "the hole stays unset, the corner neighbour outside";
    EXPECT_EQ(mask.GetPixel(1, 1), 200);

    TCVMask all;
    ASSERT_TRUE(all.AllocateBits(8, 6, 1));
    // Without the need for a connection, the same seed also takes (4,4). The mask has one bit per
    // pixel here, hence the value 1.
    _MakeMagicWandPointsEx2(picture, 2, 1, 0, all, 1);
    EXPECT_EQ(MaskRows(all), (std::vector<std::string>{
                                 "........",
                                 ".###....",
                                 ".#.#....",
                                 ".###....",
                                 "....#...",
                                 "........",
                             }));

    TCVMask grown;
    ASSERT_TRUE(grown.AllocateBits(8, 6, 8));
    // The region is the single pixel (4,4), and its 3 x 3 block covers 3 to 5 on both axes. Masks
    // grow past the region's box, unlike outlines, where the filter leaves a single pixel as it
    // is.
    _MakeMagicWandPointsEx(picture, 4, 4, true, 0, grown, 255);
    EXPECT_EQ(MaskRows(grown), (std::vector<std::string>{
                                   "........",
                                   "........",
                                   "........",
                                   "...###..",
                                   "...###..",
                                   "...###..",
                               }));
}

TEST_P(MagicWand, TheMaxFilterIsCutToThePicture)
{
    TCVBitmap picture;
    Draw(picture, GetParam(), {"#..", "..."});
    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(3, 2, 8));
    // The block around (0,0) would span -1 to 1; cut to the picture, columns and rows 0 and 1
    // remain.
    _MakeMagicWandPointsEx(picture, 0, 0, true, 0, mask, 255);
    EXPECT_EQ(MaskRows(mask), (std::vector<std::string>{"##.", "##."}));
}

INSTANTIATE_TEST_SUITE_P(Formats, MagicWand, ::testing::Values(cv24RGB, cv8g),
                         [](const auto& info) { return FormatName(info.param); });

TEST(MagicWandSeeds, OutsideThePictureOrAMaskOfAnotherSizeChangeNothing)
{
    TCVBitmap picture;
    Draw(picture, cv24RGB, {"##", "##"});
    // Starts non-zero so that the 0 expected after the first seed must have been written by the
    // call.
    int32_t count = 7;
    // One seed just beyond each side: left, right, bottom and top. For a 2 x 2 picture, 2 is the
    // first coordinate outside.
    for (const TPoint seed : {TPoint{-1, 0}, TPoint{2, 0}, TPoint{0, 2}, TPoint{0, -1}}) {
        EXPECT_EQ(_MakeMagicWandPoints(picture, seed.X, seed.Y, false, 0, count), nullptr);
        EXPECT_EQ(count, 0);
        TCVMask mask;
        ASSERT_TRUE(mask.AllocateBits(2, 2, 8));
        _MakeMagicWandPointsEx(picture, seed.X, seed.Y, false, 0, mask, 255);
        _MakeMagicWandPointsEx2(picture, seed.X, seed.Y, 0, mask, 255);
        EXPECT_TRUE(mask.IsEmpty());
    }
    TCVMask small;
    // Only the width differs from the picture's, and the seed is valid, so it is the mask's size
    // that makes both calls leave it alone.
    ASSERT_TRUE(small.AllocateBits(1, 2, 8));
    _MakeMagicWandPointsEx(picture, 0, 0, false, 0, small, 255);
    _MakeMagicWandPointsEx2(picture, 0, 0, 0, small, 255);
    EXPECT_TRUE(small.IsEmpty());
}

TEST(MagicWandSeeds, ANegativeToleranceTakesNotEvenTheSeed)
{
    TCVBitmap picture;
    Draw(picture, cv24RGB, {"##", "##"});
    int32_t count = 7;
    // A colour differs from itself by 0, which is more than -1, so the region is empty and the
    // answer is the same as for a seed outside the picture.
    EXPECT_EQ(_MakeMagicWandPoints(picture, 0, 0, false, -1, count), nullptr);
    EXPECT_EQ(count, 0);
    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(2, 2, 8));
    _MakeMagicWandPointsEx(picture, 0, 0, true, -1, mask, 255);
    _MakeMagicWandPointsEx2(picture, 0, 0, -1, mask, 255);
    EXPECT_TRUE(mask.IsEmpty());
}

TEST(MagicWandSeeds, AWholePictureRegionOutlinesThePicture)
{
    TCVBitmap picture;
    Draw(picture, cv24RGB, {"###", "###"});
    // The seed is the last pixel, (2,1), yet the outline runs to (3,2), the picture's width and
    // height, because the far edges lie one past the last pixel.
    EXPECT_EQ(Outline(picture, 2, 1, false, 0),
              (std::vector<TPoint>{{0, 0}, {3, 0}, {3, 0}, {3, 2}, {3, 2}, {0, 2}, {0, 2}, {0, 0}}));
}

TEST(MagicWandSeeds, OutlinesOfRandomRegionsStayOnTheRegionsBox)
{
    // Two-colour pictures from a fixed linear congruential sequence; every seed, with and without the max filter.
    uint32_t state = 12345;
    // The state carries over from one picture to the next; resetting it inside the loop would draw
    // the same picture six times.
    for (int32_t picture = 0; picture < 6; ++picture) {
        std::vector<std::string> rows(9, std::string(11, '.'));
        for (std::string& row : rows)
            for (char& ch : row) {
                state = state * 1664525u + 1013904223u;
                // The top four bits give 0 to 15, so about 9 pixels in 16 are ink. The low bits of
                // such a sequence repeat after short periods and would draw patterns.
                ch = (state >> 28) < 9 ? '#' : '.';
            }
        TCVBitmap b;
        Draw(b, cv24RGB, rows);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 11; ++x) {
                TCVMask mask;
                ASSERT_TRUE(mask.AllocateBits(11, 9, 8));
                // The box comes from the unfiltered region and bounds both outlines below, as the
                // max filter grows an outline only within that box.
                _MakeMagicWandPointsEx(b, x, y, false, 0, mask, 255);
                for (const bool maxFilter : {false, true}) {
                    const std::vector<TPoint> outline = Outline(b, x, y, maxFilter, 0);
                    // An empty outline would pass the loop below without a single check, so the
                    // size is asserted first.
                    ASSERT_GE(outline.size(), 4u);
                    for (const TPoint& p : outline) {
                        // X2 and Y2 are the last pixels inside, and their far edges lie one
                        // further: a region of pixel 5 alone allows 5 and 6.
                        EXPECT_TRUE(p.X >= mask.X1 && p.X <= mask.X2 + 1 && p.Y >= mask.Y1 && p.Y <= mask.Y2 + 1)
                            << p.X << "," << p.Y;
                    }
                }
            }
    }
}

} // namespace
