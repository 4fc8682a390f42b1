// The script effects: tint rotation, bump map lighting, the glass lens and the channel shift, as free routines
// on small pictures and as processing-component methods in the operation frame.
#include "processing/effects/effects.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap_test_util.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qm::test::TPlace;
using qm::test::TViewDouble;
using qm::test::TViewKind;

using qm::test::kMaxInt;
using qm::test::kMinInt;

struct TRgbTriple
{
    int32_t r, g, b;
    bool operator==(const TRgbTriple&) const = default;
};

void PrintTo(const TRgbTriple& c, std::ostream* os)
{
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

TRgbTriple At(TCVBitmap& b, int32_t x, int32_t y)
{
    const TRGB c = b.GetPixels_cv24RGB(x, y);
    return {c.r, c.g, c.b};
}

void Put(TCVBitmap& b, int32_t x, int32_t y, TRgbTriple c)
{
    b.SetPixels_cv24RGB(x, y,
                        CreateRGB(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)));
}

void FillRgb(TCVBitmap& b, TRgbTriple c)
{
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            Put(b, x, y, c);
}

// Red and green tell where a pixel came from: red is its column, green its row.
void WriteCoordinates(TCVBitmap& b)
{
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            Put(b, x, y, {x, y, 200});
}

using TProgressLog = qm::test::TReportLog;

std::vector<uint8_t> PixelBytes(TCVBitmap& b)
{
    return qm::test::PixelBytesOf(b);
}

void Bump(TCVBitmap& b, int32_t Left, int32_t Top, int32_t Width, int32_t Height, int32_t Src, TRgbTriple Col)
{
    TProgressRec none;
    _BumpMapping(b, Left, Top, Width, Height, Src,
                 CreateRGB(static_cast<uint8_t>(Col.r), static_cast<uint8_t>(Col.g), static_cast<uint8_t>(Col.b)), 0, 0,
                 b.GetWidth(), b.GetHeight(), none);
}

void LensOn(TCVBitmap& b, int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Ref)
{
    TProgressRec none;
    _lens(b, Left, Top, Width, Height, Ref, none);
}

// Tint ----------------------------------------------------------------------------------------------------------

TEST(AdjustTint, TurnsTheColourDifferencesWithTheSinglePrecisionAngle)
{
    struct Case
    {
        int32_t Amount;
        TRgbTriple In;
        TRgbTriple Out;
    };
    const Case cases[] = {
        // Y = rnd(124.5) = 124 and cr = rnd(75.5) = 76 (ties to even); green comes back one lower.
        {0, {200, 100, 50}, {200, 99, 50}},
        {90, {200, 100, 50}, {50, 176, 48}},
        {180, {200, 100, 50}, {48, 149, 198}},
        {45, {10, 200, 30}, {0, 196, 138}}, // red clamps at 0
        {-120, {255, 0, 0}, {53, 51, 255}}, // blue clamps at 255
        {360, {0, 0, 255}, {0, 0, 255}},
        {1000, {37, 150, 222}, {12, 194, 55}},
        // C and S rounded to single precision; kept in double precision they give blue 217.
        {5, {65, 0, 220}, {80, 0, 218}},
        {5, {155, 220, 0}, {140, 227, 2}},
        // The angle rounded to single precision; kept in double precision it gives (0, 204, 157).
        {33, {0, 213, 75}, {0, 203, 158}},
        {33, {2, 66, 195}, {85, 21, 206}},
        {77, {128, 128, 128}, {128, 128, 128}}, // grey has no colour difference to turn
    };
    for (const Case& c : cases) {
        TCVBitmap b(1, 1, cv24RGB);
        Put(b, 0, 0, c.In);
        CVAdjustTint(b, c.Amount);
        EXPECT_EQ(At(b, 0, 0), c.Out) << "amount " << c.Amount;
    }
}

TEST(AdjustTint, AmountZeroKeepsGreyAndMovesColoursByAtMostTwo)
{
    TCVBitmap b(32, 32, cv24RGB);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            Put(b, x, y, y < 8 ? TRgbTriple{x * 8 + y, x * 8 + y, x * 8 + y} : TRgbTriple{x * 8, y * 8, (x * y) % 256});
    TCVBitmap before;
    before.Assign(&b);
    CVAdjustTint(b, 0);
    int32_t largest = 0;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const TRgbTriple was = At(before, x, y);
            const TRgbTriple now = At(b, x, y);
            if (y < 8) {
                ASSERT_EQ(now, was) << x << "," << y;
            }
            largest = std::max({largest, std::abs(now.r - was.r), std::abs(now.g - was.g), std::abs(now.b - was.b)});
        }
    EXPECT_LE(largest, 2);
    EXPECT_GT(largest, 0); // the rounding does move some colours
    // (0, 2, 230) loses its green entirely.
    Put(b, 0, 0, {0, 2, 230});
    CVAdjustTint(b, 0);
    EXPECT_EQ(At(b, 0, 0), (TRgbTriple{0, 0, 230}));
}

TEST(AdjustTint, ReportsEachRowByTheWholePictureRule)
{
    TCVBitmap b(3, 4, cv24RGB);
    TProgressLog log;
    TObject sender;
    CVAdjustTint(b, 30, log.Event(), &sender);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 25, 50, 75}));
    EXPECT_EQ(log.Senders, std::vector<TObject*>(4, &sender));
}

// Bump map ------------------------------------------------------------------------------------------------------

TEST(BumpMapping, SrcZeroGivesTheLightAloneOverAFlatPicture)
{
    TCVBitmap b(32, 32, cv24RGB);
    FillRgb(b, {100, 100, 100});
    Bump(b, 8, 8, 16, 16, 0, {255, 255, 255});
    struct Point
    {
        int32_t X, Y, Value;
    };
    const Point points[] = {
        {8, 8, 253},  // the centre entry of the light map
        {12, 8, 192}, // a quarter radius away: 256 x 0.75
        {8, 0, 128},  // half a radius up
        {4, 12, 165}, // 256 x (1 - sqrt(0.125)) = 165.49
        {0, 0, 74},   // 256 x (1 - sqrt(0.5)) = 74.98
        {24, 8, 0},   // one radius away: the edge of the map
        {31, 31, 0},  // beyond it
    };
    for (const Point& p : points)
        EXPECT_EQ(At(b, p.X, p.Y), (TRgbTriple{p.Value, p.Value, p.Value})) << p.X << "," << p.Y;
}

TEST(BumpMapping, MixesPictureAndColouredLightByTheirShares)
{
    TCVBitmap b(32, 32, cv24RGB);
    FillRgb(b, {100, 100, 100});
    Bump(b, 8, 8, 16, 16, 50, {255, 0, 128});
    // Centre: L = 253 x 0.5 = 126.5, red rnd(50 + 126.5) = 176 (tie to even); blue 50 + 126.5 x 128 / 255.
    EXPECT_EQ(At(b, 8, 8), (TRgbTriple{176, 50, 113}));
    EXPECT_EQ(At(b, 12, 8), (TRgbTriple{146, 50, 98}));
    EXPECT_EQ(At(b, 8, 0), (TRgbTriple{114, 50, 82}));
    EXPECT_EQ(At(b, 24, 8), (TRgbTriple{50, 50, 50}));
}

TEST(BumpMapping, TheReliefComesFromTheGreyLevelsInsideTheRectangleOnly)
{
    // A step from grey 0 to grey 64 between columns 2 and 3, lit from column 2 with radius 128 (one map step a
    // column).
    const int32_t levels[] = {0, 0, 0, 64, 64, 64, 64, 64};
    TCVBitmap whole(8, 1, cv24RGB);
    for (int32_t x = 0; x < 8; ++x)
        Put(whole, x, 0, {levels[x], levels[x], levels[x]});
    TCVBitmap part;
    part.Assign(&whole);

    Bump(whole, 2, 0, 128, 128, 0, {255, 255, 255});
    // Column 2 sees a slope of 64: index 192, half the light; column 3 also sees 64, one step further.
    const int32_t lit[] = {252, 254, 128, 130, 252, 250, 248, 246};
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(At(whole, x, 0).r, lit[x]) << x;

    TProgressRec none;
    _BumpMapping(part, 2, 0, 128, 128, 0, CreateRGB(255, 255, 255), 3, 0, 100, 1, none);
    // From column 3 on, the step lies outside: column 3 takes its left neighbour from itself and sees no slope.
    const int32_t clipped[] = {0, 0, 0, 254, 252, 250, 248, 246};
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(At(part, x, 0).r, clipped[x]) << x;
}

TEST(BumpMapping, SrcHundredOrAZeroRadiusOrAnotherFormatChangesNothing)
{
    TCVBitmap b(16, 16, cv24RGB);
    qm::test::WritePattern(b, 3);
    Bump(b, 4, 4, 10, 10, 100, {255, 255, 255});
    EXPECT_TRUE(qm::test::HasPattern(b, 3));
    Bump(b, 4, 4, 0, 10, 0, {255, 255, 255});
    Bump(b, 4, 4, 10, 0, 0, {255, 255, 255});
    EXPECT_TRUE(qm::test::HasPattern(b, 3));
}

TEST(BumpMapping, ReportsRowsByTheRectangleRule)
{
    TCVBitmap b(8, 8, cv24RGB);
    TProgressLog log;
    TObject sender;
    TProgressRec rec = log.Record(&sender);
    _BumpMapping(b, 4, 4, 8, 8, 0, CreateRGB(255, 255, 255), 1, 2, 5, 6, rec);
    // Rows 2 to 5: factor 100 / 3.5.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{28, 57, 85, 114}));
    EXPECT_EQ(log.Senders, std::vector<TObject*>(4, &sender));
}

TEST(BumpMapping, ScriptArgumentsAtTheIntegerLimitsSaturate)
{
    TCVBitmap b(16, 16, cv24RGB);
    FillRgb(b, {0, 0, 0});
    // The light's share (100 - Src) / 100 is about 21.5 million: lit pixels saturate, unlit ones stay black.
    Bump(b, 8, 8, 8, 8, kMinInt, {255, 255, 255});
    EXPECT_EQ(At(b, 8, 8), (TRgbTriple{255, 255, 255}));
    EXPECT_EQ(At(b, 0, 0), (TRgbTriple{0, 0, 0}));

    // A light at the far end of the integer range with the smallest radius is out of reach everywhere.
    FillRgb(b, {90, 90, 90});
    Bump(b, kMinInt, kMaxInt, 1, -1, 0, {255, 255, 255});
    Bump(b, kMaxInt, kMinInt, kMinInt, kMaxInt, 0, {255, 255, 255});
    EXPECT_EQ(At(b, 5, 5), (TRgbTriple{0, 0, 0}));
    EXPECT_EQ(At(b, 15, 15), (TRgbTriple{0, 0, 0}));

    // A rectangle a caller gives outside the picture does nothing.
    qm::test::WritePattern(b, 8);
    TProgressRec none;
    _BumpMapping(b, 4, 4, 8, 8, 0, CreateRGB(255, 255, 255), kMinInt, kMinInt, kMinInt, kMinInt, none);
    _BumpMapping(b, 4, 4, 8, 8, 0, CreateRGB(255, 255, 255), 16, 0, kMaxInt, 16, none);
    EXPECT_TRUE(qm::test::HasPattern(b, 8));
}

// Lens ----------------------------------------------------------------------------------------------------------

// Checks each pixel of the box at (X0, Y0) against the source offsets a lens should show, given as "dx,dy"
// relative to the box, row by row; pixels outside the box keep their coordinates.
void ExpectLensMap(TCVBitmap& b, int32_t X0, int32_t Y0, const std::vector<std::vector<std::pair<int, int>>>& map)
{
    const int32_t h = static_cast<int32_t>(map.size());
    const int32_t w = static_cast<int32_t>(map[0].size());
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x) {
            const bool inBox = x >= X0 && x < X0 + w && y >= Y0 && y < Y0 + h;
            TRgbTriple expected{x, y, 200};
            if (inBox) {
                const auto [dx, dy] = map[static_cast<size_t>(y - Y0)][static_cast<size_t>(x - X0)];
                expected = {X0 + dx, Y0 + dy, 200};
            }
            EXPECT_EQ(At(b, x, y), expected) << "pixel " << x << "," << y;
        }
}

TEST(Lens, AConvexLensMagnifiesTheMiddleOfItsArea)
{
    TCVBitmap b(32, 32, cv24RGB);
    WriteCoordinates(b);
    LensOn(b, 16, 16, 8, 8, 2.0);
    // Area (12, 12) to (20, 20): 8 x 8, a = b = r = 4, n = 2. The corners lie outside the ellipse.
    ExpectLensMap(b, 12, 12,
                  {{{0, 0}, {1, 0}, {3, 1}, {3, 1}, {4, 1}, {4, 1}, {6, 0}, {7, 0}},
                   {{0, 1}, {2, 2}, {3, 2}, {3, 2}, {4, 2}, {4, 2}, {5, 2}, {7, 1}},
                   {{1, 3}, {2, 3}, {3, 3}, {3, 3}, {4, 3}, {4, 3}, {5, 3}, {6, 3}},
                   {{1, 3}, {2, 3}, {3, 3}, {3, 3}, {4, 3}, {4, 3}, {5, 3}, {6, 3}},
                   {{1, 4}, {2, 4}, {3, 4}, {3, 4}, {4, 4}, {4, 4}, {5, 4}, {6, 4}},
                   {{1, 4}, {2, 4}, {3, 4}, {3, 4}, {4, 4}, {4, 4}, {5, 4}, {6, 4}},
                   {{0, 6}, {2, 5}, {3, 5}, {3, 5}, {4, 5}, {4, 5}, {5, 5}, {7, 6}},
                   {{0, 7}, {1, 7}, {3, 6}, {3, 6}, {4, 6}, {4, 6}, {6, 7}, {7, 7}}});
}

TEST(Lens, AConcaveLensSpreadsTheMiddleAndMayReachBeyondItsArea)
{
    TCVBitmap b(32, 32, cv24RGB);
    WriteCoordinates(b);
    LensOn(b, 16, 16, 8, 8, -2.0);
    ExpectLensMap(b, 12, 12,
                  {{{0, 0}, {1, 0}, {1, 0}, {3, 0}, {4, 0}, {6, 0}, {6, 0}, {7, 0}},
                   {{0, 1}, {0, 0}, {1, 0}, {3, 0}, {4, 0}, {6, 0}, {7, 0}, {7, 1}},
                   {{0, 1}, {0, 1}, {1, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}},
                   {{0, 3}, {0, 3}, {1, 3}, {3, 3}, {4, 3}, {6, 3}, {7, 3}, {8, 3}},
                   {{0, 4}, {0, 4}, {1, 4}, {3, 4}, {4, 4}, {6, 4}, {7, 4}, {8, 4}},
                   {{0, 6}, {0, 6}, {1, 6}, {3, 6}, {4, 6}, {6, 6}, {7, 6}, {8, 6}},
                   {{0, 6}, {0, 7}, {1, 7}, {3, 7}, {4, 7}, {6, 7}, {7, 7}, {7, 6}},
                   {{0, 7}, {1, 7}, {1, 8}, {3, 8}, {4, 8}, {6, 8}, {6, 7}, {7, 7}}});
}

TEST(Lens, AConcaveLensAtTheRightOrBottomEdgeReadsNoPixelBeyondThePicture)
{
    // Box (9, 0), 6 x 5: the pixel at box column 5, row 2 would show column 9 + 7 = 16 of a 16-wide picture.
    TCVBitmap wide(16, 6, cv24RGB);
    WriteCoordinates(wide);
    LensOn(wide, 12, 3, 6, 6, -4.0);
    ExpectLensMap(wide, 9, 0,
                  {{{0, 0}, {0, 0}, {2, 0}, {3, 0}, {5, 0}, {5, 0}},
                   {{0, 0}, {0, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}},
                   {{0, 2}, {0, 2}, {2, 2}, {3, 2}, {5, 2}, {6, 2}}, // the last one is the picture's edge
                   {{0, 4}, {0, 4}, {2, 4}, {3, 4}, {5, 4}, {6, 4}},
                   {{0, 4}, {0, 5}, {2, 5}, {3, 5}, {5, 5}, {5, 4}}});

    // Box (0, 9), 5 x 6: box column 2, row 5 would show row 16 of a 16-high picture.
    TCVBitmap tall(6, 16, cv24RGB);
    WriteCoordinates(tall);
    LensOn(tall, 3, 12, 6, 6, -4.0);
    EXPECT_EQ(At(tall, 2, 14), (TRgbTriple{2, 15, 200}));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_LT(At(tall, x, y).g, 16) << x << "," << y;
}

TEST(Lens, IndexBelowOneOrNotANumberChangesNothingAndOneCopiesTheAreaOntoItself)
{
    TCVBitmap b(16, 16, cv24RGB);
    qm::test::WritePattern(b, 11);
    for (const double ref : {0.5, -0.99, 0.0, std::nan(""), 1.0, -1.0})
        LensOn(b, 8, 8, 10, 12, ref);
    EXPECT_TRUE(qm::test::HasPattern(b, 11));
}

TEST(Lens, AnInfiniteIndexGathersEveryPixelInsideTheLensAtItsCentre)
{
    // A box of odd width and height (0, 0) to (7, 7): a = b = 3.5, so the centre is pixel (3, 3). No step may
    // become NaN on the way: the index's refraction angle is 0 and the offset falls to 0 exactly.
    const char* const shape[] = {"..ccc..", ".ccccc.", "ccccccc", "ccccccc", "ccccccc", ".ccccc.", "..ccc.."};
    for (const double ref : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max()}) {
        TCVBitmap b(32, 32, cv24RGB);
        WriteCoordinates(b);
        LensOn(b, 3, 3, 8, 8, ref);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 7; ++x)
                EXPECT_EQ(At(b, x, y), (shape[y][x] == 'c' ? TRgbTriple{3, 3, 200} : TRgbTriple{x, y, 200}))
                    << x << "," << y;
    }
    // A concave lens of infinite index doubles every offset from the centre.
    TCVBitmap b(32, 32, cv24RGB);
    WriteCoordinates(b);
    LensOn(b, 3, 3, 8, 8, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(At(b, 5, 3), (TRgbTriple{7, 3, 200}));
    EXPECT_EQ(At(b, 3, 5), (TRgbTriple{3, 7, 200}));
}

TEST(Lens, TheAreaIsClippedToThePicture)
{
    // Centred at (0, 0) with 40 x 40: only the quarter from (0, 0) to (20, 20) is processed.
    TCVBitmap b(32, 32, cv24RGB);
    WriteCoordinates(b);
    LensOn(b, 0, 0, 40, 40, 2.0);
    int32_t moved = 0;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const TRgbTriple c = At(b, x, y);
            if (x >= 20 || y >= 20) {
                ASSERT_EQ(c, (TRgbTriple{x, y, 200})) << x << "," << y;
            } else if (!(c == TRgbTriple{x, y, 200})) {
                ++moved;
            }
        }
    EXPECT_EQ(moved, 312);
    EXPECT_EQ(At(b, 5, 5), (TRgbTriple{7, 7, 200}));
    EXPECT_EQ(At(b, 12, 12), (TRgbTriple{11, 11, 200}));
    EXPECT_EQ(At(b, 15, 3), (TRgbTriple{13, 6, 200}));

    // Extreme arguments from a script: clamped, never overflowing. The whole picture but its last row and
    // column, or an empty area.
    TCVBitmap big(32, 32, cv24RGB);
    WriteCoordinates(big);
    LensOn(big, 0, 0, kMaxInt, kMaxInt, 1.0);
    LensOn(big, kMaxInt, kMinInt, kMaxInt, kMinInt, 3.0);
    LensOn(big, kMinInt, kMaxInt, kMinInt, kMaxInt, -3.0);
    TCVBitmap untouched(32, 32, cv24RGB);
    WriteCoordinates(untouched);
    EXPECT_EQ(PixelBytes(big), PixelBytes(untouched));
}

TEST(Lens, ReportsAfterEachColumn)
{
    TCVBitmap b(32, 32, cv24RGB);
    TProgressLog log;
    TObject sender;
    TProgressRec rec = log.Record(&sender);
    _lens(b, 16, 16, 8, 20, 2.0, rec);
    // 8 columns: trunc(k x 100 / 8.5).
    EXPECT_EQ(log.Values, (std::vector<int32_t>{11, 23, 35, 47, 58, 70, 82, 94}));
    EXPECT_EQ(log.Senders, std::vector<TObject*>(8, &sender));
}

// Channel shift -------------------------------------------------------------------------------------------------

TEST(ShiftChannel, MovesOneChannelRepeatingTheEdgeOrFilling)
{
    // Red is 10 + x.
    TCVBitmap b(8, 2, cv24RGB);
    const auto write = [&b] {
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 8; ++x)
                Put(b, x, y, {10 + x, y, 200});
    };
    write();
    CVShift(b, 5, 0, 2, -1); // red, five columns right, the leftmost red repeated
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(At(b, x, 1), (TRgbTriple{x < 5 ? 10 : 10 + x - 5, 1, 200})) << x;

    write();
    CVShift(b, 5, 0, 2, 0); // the uncovered red is 0
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(At(b, x, 0), (TRgbTriple{x < 5 ? 0 : 10 + x - 5, 0, 200})) << x;

    // Green (channel 1) two rows up and one column left, filled with the low byte of 0x1FF.
    TCVBitmap c(4, 4, cv24RGB);
    WriteCoordinates(c);
    CVShift(c, -1, -2, 1, 0x1FF);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const bool inside = x + 1 < 4 && y + 2 < 4;
            EXPECT_EQ(At(c, x, y), (TRgbTriple{x, inside ? y + 2 : 255, 200})) << x << "," << y;
        }

    // Channel 0 of cv24RGB is blue.
    FillRgb(c, {10, 20, 30});
    Put(c, 0, 0, {1, 2, 3});
    CVShift(c, 1, 1, 0, -1);
    EXPECT_EQ(At(c, 1, 1), (TRgbTriple{10, 20, 3}));
    EXPECT_EQ(At(c, 0, 0), (TRgbTriple{1, 2, 3}));
    EXPECT_EQ(At(c, 2, 2), (TRgbTriple{10, 20, 30}));
}

TEST(ShiftChannel, OnFortyEightBitPicturesChannelZeroIsRedAndTheFillKeepsSixteenBits)
{
    TCVBitmap b(4, 3, cv48RGB);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            b.SetPixels_cv48RGB(x, y, TRGB48{static_cast<uint16_t>(1000 + x), static_cast<uint16_t>(2000 + y), 3000});
    CVShift(b, 0, 1, 0, 0x12345); // red one row down; the new top row takes 0x2345
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const TRGB48 p = b.GetPixels_cv48RGB(x, y);
            EXPECT_EQ(p.r, y == 0 ? 0x2345 : 1000 + x) << x << "," << y;
            EXPECT_EQ(p.g, 2000 + y);
            EXPECT_EQ(p.b, 3000);
        }
    CVShift(b, -2, 0, 2, -1); // blue two columns left: the right edge repeats
    b.SetPixels_cv48RGB(3, 1, TRGB48{1, 2, 3});
    CVShift(b, 1, 0, 2, -1);
    EXPECT_EQ(b.GetPixels_cv48RGB(3, 1).b, 3000); // from column 2
    EXPECT_EQ(b.GetPixels_cv48RGB(3, 1).r, 1);
}

TEST(ShiftChannel, AChannelOutsideTheRecordOrAnotherFormatChangesNothing)
{
    for (const TCVPixelFormat format : {cv24RGB, cv48RGB}) {
        TCVBitmap b(5, 3, format);
        qm::test::WritePattern(b, 21);
        for (const int32_t channel : {3, 4, -1, kMaxInt, kMinInt})
            CVShift(b, 1, 1, channel, 0);
        EXPECT_TRUE(qm::test::HasPattern(b, 21)) << qm::test::FormatName(format);
    }
}

TEST(ShiftChannel, ShiftsAtTheIntegerLimitsFillOrRepeatTheEdge)
{
    TCVBitmap b(4, 4, cv24RGB);
    for (const int32_t d : {kMinInt, kMaxInt}) {
        WriteCoordinates(b);
        CVShift(b, d, 0, 2, 7);
        CVShift(b, 0, d, 1, 9);
        EXPECT_EQ(At(b, 1, 2), (TRgbTriple{7, 9, 200}));

        WriteCoordinates(b);
        CVShift(b, d, d, 2, -1);
        const int32_t edge = d > 0 ? 0 : 3; // shifted right past the end: the left column repeats
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                ASSERT_EQ(At(b, x, y), (TRgbTriple{edge, y, 200})) << x << "," << y;
    }
}

TEST(ShiftChannel, ReportsEachRowByTheWholePictureRule)
{
    TCVBitmap b(3, 8, cv48RGB);
    TProgressLog log;
    TObject sender;
    CVShift(b, 1, 0, 1, 0, log.Event(), &sender);
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 12, 25, 37, 50, 62, 75, 87}));
    EXPECT_EQ(log.Senders, std::vector<TObject*>(8, &sender));
}

// The script host keeps the addresses of the picture's rows across an effect call.
class ShiftInPlace : public qm::test::BitmapTest, public testing::WithParamInterface<std::tuple<TPlace, TCVPixelFormat>>
{
};

TEST_P(ShiftInPlace, TheResultIsWrittenIntoTheSameRows)
{
    const auto [place, format] = GetParam();
    TCVBitmap b;
    qm::test::AllocateIn(b, place, 9, 7, format);
    ASSERT_TRUE(qm::test::IsIn(b, place));
    qm::test::WritePattern(b, 4);
    TCVBitmap reference(9, 7, format);
    qm::test::WritePattern(reference, 4);
    std::vector<const uint8_t*> rows;
    for (int32_t y = 0; y < 7; ++y)
        rows.push_back(b.GetScanLine(y));
    const std::optional<int64_t> stride = b.GetRowStride();

    CVShift(b, 2, -1, 1, -1);
    CVShift(reference, 2, -1, 1, -1);

    for (int32_t y = 0; y < 7; ++y)
        EXPECT_EQ(b.GetScanLine(y), rows[static_cast<size_t>(y)]) << y;
    EXPECT_EQ(b.GetRowStride(), stride);
    EXPECT_TRUE(qm::test::IsIn(b, place));
    EXPECT_EQ(PixelBytes(b), PixelBytes(reference));
}

// A class-library bitmap holds no cv48RGB picture.
INSTANTIATE_TEST_SUITE_P(Places, ShiftInPlace,
                         testing::Values(std::tuple{TPlace::Memory, cv24RGB}, std::tuple{TPlace::Fragments, cv24RGB},
                                         std::tuple{TPlace::File, cv24RGB}, std::tuple{TPlace::Wrapped, cv24RGB},
                                         std::tuple{TPlace::Memory, cv48RGB}, std::tuple{TPlace::Fragments, cv48RGB},
                                         std::tuple{TPlace::File, cv48RGB}));

// The four effects, alone and as methods -------------------------------------------------------------------------

struct EffectCase
{
    const char* Caption;
    TCVPixelFormatSet Formats;
    std::function<void(TCVBitmap&)> Routine;
    std::function<bool(TCorvaneProc&)> Method;
};

void PrintTo(const EffectCase& c, std::ostream* os)
{
    *os << c.Caption;
}

const EffectCase kEffects[] = {
    {"AdjustTint", kAdjustTintFormats, [](TCVBitmap& b) { CVAdjustTint(b, 40); },
     [](TCorvaneProc& p) { return p.AdjustTint(40); }},
    {"BumpMapping", kBumpMappingFormats,
     [](TCVBitmap& b) {
         TProgressRec none;
         _BumpMapping(b, 10, 12, 20, 20, 30, CreateRGB(255, 200, 100), 0, 0, b.GetWidth(), b.GetHeight(), none);
     },
     [](TCorvaneProc& p) { return p.BumpMapping(10, 12, 20, 20, 30, CreateRGB(255, 200, 100)); }},
    {"Lens", kLensFormats, [](TCVBitmap& b) { LensOn(b, 16, 14, 20, 16, 1.8); },
     [](TCorvaneProc& p) { return p.Lens(16, 14, 20, 16, 1.8); }},
    {"ShiftChannel", kShiftChannelFormats, [](TCVBitmap& b) { CVShift(b, 3, -2, 1, -1); },
     [](TCorvaneProc& p) { return p.ShiftChannel(3, -2, 1, -1); }},
};

class EffectFormats : public qm::test::BitmapTest,
                      public testing::WithParamInterface<std::tuple<EffectCase, TCVPixelFormat>>
{
};

TEST_P(EffectFormats, TheRoutineTakesOnlyItsFormatsAndTheMethodConvertsFirst)
{
    const auto& [effect, format] = GetParam();
    TCVBitmap b(32, 24, format);
    qm::test::WritePattern(b, 13);
    const std::vector<uint8_t> before = PixelBytes(b);
    effect.Routine(b);
    if (!effect.Formats.Contains(format)) {
        EXPECT_TRUE(qm::test::HasPattern(b, 13));
        // The method converts to the preferred accepted format, then runs.
        TCVBitmap target(32, 24, format);
        target.Fill(0);
        TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
        proc->SetAttachedCVBitmap(&target);
        TCVPixelFormat preferred = cvnull;
        ASSERT_TRUE(qm::PreferredFormat(format, effect.Formats, preferred));
        EXPECT_TRUE(effect.Method(*proc));
        EXPECT_EQ(target.GetPixelFormat(), preferred);
        return;
    }
    EXPECT_NE(PixelBytes(b), before);
    // The method on the same picture gives the same bytes.
    TCVBitmap target(32, 24, format);
    qm::test::WritePattern(target, 13);
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&target);
    EXPECT_TRUE(effect.Method(*proc));
    EXPECT_EQ(target.GetPixelFormat(), format);
    EXPECT_EQ(PixelBytes(target), PixelBytes(b));
}

INSTANTIATE_TEST_SUITE_P(All, EffectFormats,
                         testing::Combine(testing::ValuesIn(kEffects), testing::ValuesIn(qm::test::kAllFormats)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Caption) + "_" +
                                    qm::test::FormatName(std::get<1>(info.param));
                         });

class EffectMethod : public qm::test::BitmapTest, public testing::WithParamInterface<EffectCase>
{
protected:
    EffectMethod()
    {
        view->Picture().Allocate(32, 24, cv24RGB);
        qm::test::WritePattern(view->Picture(), 9);
        proc->SetAttachedCorvane(view.get());
        proc->SetAutoUndo(true);
    }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
};

TEST_P(EffectMethod, RunsInTheFrameWithOneUndoEntryAndOneFinish)
{
    const EffectCase& effect = GetParam();
    TCVBitmap expected;
    expected.Assign(&view->Picture());
    effect.Routine(expected);
    TProgressLog log;
    log.Listen(*proc);

    ASSERT_TRUE(effect.Method(*proc));
    EXPECT_EQ(PixelBytes(view->Picture()), PixelBytes(expected));
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), effect.Caption);
    EXPECT_EQ(log.Finished, 1);
    ASSERT_FALSE(log.Values.empty());
    EXPECT_EQ(log.Values.back(), 100); // the finish step's
    for (TObject* sender : log.Senders)
        EXPECT_EQ(sender, proc.get());
    EXPECT_EQ(view->UpdateCount, 1);

    proc->Undo(false);
    EXPECT_TRUE(qm::test::HasPattern(view->Picture(), 9));
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectMethod, testing::ValuesIn(kEffects),
                         [](const auto& info) { return std::string(info.param.Caption); });

TEST_F(EffectMethod, ProgressOfEachMethodFollowsItsRoutinesRule)
{
    TProgressLog log;
    log.Listen(*proc);
    proc->Lens(16, 12, 10, 10, 2.0); // 10 columns: trunc(k x 100 / 10.5), then the finish
    EXPECT_EQ(log.Values, (std::vector<int32_t>{9, 19, 28, 38, 47, 57, 66, 76, 85, 95, 100}));
    log.Values.clear();
    proc->ShiftChannel(1, 1, 0, 0); // 24 rows: trunc(y / 24 x 100)
    ASSERT_EQ(log.Values.size(), 25u);
    EXPECT_EQ(log.Values[1], 4);
    EXPECT_EQ(log.Values[23], 95);
    EXPECT_EQ(log.Values[24], 100);
}

TEST_F(EffectMethod, AZeroRadiusBumpMapStillSavesItsEntryAndFinishes)
{
    TProgressLog log;
    log.Listen(*proc);
    EXPECT_TRUE(proc->BumpMapping(5, 5, 0, 10, 0, CreateRGB(255, 255, 255)));
    EXPECT_TRUE(qm::test::HasPattern(view->Picture(), 9));
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "BumpMapping");
    EXPECT_EQ(log.Values, (std::vector<int32_t>{100}));
    EXPECT_EQ(log.Finished, 1);
}

TEST_F(EffectMethod, OnASelectionPositionsAreRelativeToItsBox)
{
    TCVBitmap& picture = view->Picture();
    WriteCoordinates(picture);
    view->SelectMask(32, 24, 1);
    for (int32_t y = 4; y <= 9; ++y)
        for (int32_t x = 6; x <= 13; ++x)
            view->Mask.SetPixel(x, y, 1);
    view->Mask.SyncRect();

    // Red two columns right inside the box: its first two columns repeat the box's own left column.
    ASSERT_TRUE(proc->ShiftChannel(2, 0, 2, -1));
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const bool selected = x >= 6 && x <= 13 && y >= 4 && y <= 9;
            const int32_t red = selected ? std::max(x - 2, 6) : x;
            ASSERT_EQ(At(picture, x, y), (TRgbTriple{red, y, 200})) << x << "," << y;
        }

    // A lens centred at the box's (4, 3) is the one centred at the picture's (10, 7).
    const std::vector<uint8_t> beforeLens = PixelBytes(picture);
    TCVBitmap expected;
    expected.Assign(&picture);
    TCVBitmap box(8, 6, cv24RGB);
    picture.CopyRectTo(box, 6, 4, 0, 0, 8, 6);
    LensOn(box, 4, 3, 8, 6, 2.0);
    box.CopyRectTo(expected, 0, 0, 6, 4, 8, 6);
    ASSERT_TRUE(proc->Lens(4, 3, 8, 6, 2.0));
    EXPECT_EQ(PixelBytes(picture), PixelBytes(expected));
    EXPECT_NE(PixelBytes(picture), beforeLens);
}

TEST_F(EffectMethod, AdjustTintConvertsAGreyPictureFirst)
{
    TCVBitmap& picture = view->Picture();
    picture.Allocate(4, 4, cv8g);
    picture.Fill(90);
    ASSERT_TRUE(proc->AdjustTint(120));
    ASSERT_EQ(picture.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(At(picture, 2, 2), (TRgbTriple{90, 90, 90}));
}

TEST(EffectMethods, ShiftChannelAsTheScriptHostCallsItKeepsThePictureBlock)
{
    TCVBitmap picture(16, 8, cv24RGB);
    WriteCoordinates(picture);
    uint8_t* const first = picture.GetScanLine(0);
    uint8_t* const last = picture.GetScanLine(7);
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    ASSERT_TRUE(proc->ShiftChannel(-3, 2, 2, 0));
    proc->SetAttachedCVBitmap(nullptr);
    EXPECT_EQ(picture.GetScanLine(0), first);
    EXPECT_EQ(picture.GetScanLine(7), last);
    EXPECT_EQ(At(picture, 4, 5), (TRgbTriple{7, 5, 200}));  // red from (7, 3)
    EXPECT_EQ(At(picture, 14, 5), (TRgbTriple{0, 5, 200})); // from beyond the right edge
    EXPECT_EQ(At(picture, 4, 1), (TRgbTriple{0, 1, 200}));  // from above the top
}

} // namespace
