// The three-shear rotator: its sizes and mixing, its results against a column-by-column reference, the quarter
// turns and angle reduction before the shears, and what it leaves alone.
#include "processing/geometry/shear_rotator.h"

#include "core/base/allocation_account.h"
#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap_test_util.h"
#include "processing/geometry/geometry.h"
#include "processing/geometry/mapping_rotators.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <vector>

namespace {

using qm::test::TPlace;
using TBytes = std::vector<uint8_t>;

// The expected sizes are worked by hand and not taken from the code, because the reference shear
// and several tests below call ShearSizes themselves and would follow a wrong size without
// noticing.
TEST(ShearRotator, SizesMatchHandWorkedValues)
{
    struct TCase
    {
        int32_t W, H;
        double Degrees;
        qm::TShearSizes Expected;
    };
    // 100 x 50 by 30: t = tan 15 = 0.267949, s = 0.5. W1 = nearest(50 t + 101) = nearest(114.397) = 114;
    // D1 = nearest(14 s) = 7; M = nearest(114 s + 51) = 108; H2 = 108 - 14 = 94;
    // D2 = nearest((108 - 50 - 7) t) = nearest(13.665) = 14; W3 = nearest(94 t + 115 - 28) = nearest(112.19) = 112.
    // 1 x 2 by 30: W1 = nearest(2.536) = 3, D1 = 1, M = nearest(3 s + 3) = nearest(4.5) = 4 (the even one).
    const TCase cases[] = {
        {100, 50, 30, {114, 7, 108, 94, 14, 112}},
        {100, 50, -30, {114, 7, 108, 94, 14, 112}},
        {64, 48, 45, {85, 15, 109, 79, 19, 81}}, // t = 0.414214, s = 0.707107
        {20, 20, 12.5, {23, 1, 26, 24, 1, 25}},
        {7, 5, 1, {8, 0, 6, 6, 0, 9}},
        {1, 2, 30, {3, 1, 4, 2, 0, 5}},
        {6000, 4000, 12.5, {6439, 95, 5395, 5205, 142, 6726}},
    };
    for (const TCase& c : cases) {
        const qm::TShearSizes z = qm::ShearSizes(c.W, c.H, c.Degrees);
        // The six fields go into a vector so that one comparison covers them and a failure prints
        // them together.
        const auto fields = [](const qm::TShearSizes& s) { return std::vector{s.W1, s.D1, s.M, s.H2, s.D2, s.W3}; };
        EXPECT_EQ(fields(z), fields(c.Expected)) << c.W << " x " << c.H << " by " << c.Degrees;
    }
}

// The weight is the share of the previous pixel in 4096ths: (Previous * Weight + Current * (4096 -
// Weight)) / 4096, rounded to the nearest level with halves going to the even one, then kept
// within 0 to 255. So 0 and 255 with weight 1024 give 255 * 3072 / 4096 = 191.25, which becomes
// 191.
TEST(ShearRotator, MixingRoundsHalvesToEvenAndKeepsEqualNeighbours)
{
    struct TCase
    {
        int32_t Previous, Current, Weight;
        uint8_t Expected;
    };
    const TCase cases[] = {
        {0, 1, 2048, 0},     // 0.5
        {1, 2, 2048, 2},     // 1.5
        {2, 3, 2048, 2},     // 2.5
        {3, 4, 2048, 4},     // 3.5
        {0, 255, 1024, 191}, // 191.25
        {255, 0, 1024, 64},  // 63.75
        {100, 200, 0, 200},     {100, 200, 4096, 100},
        {100, 200, -1024, 225}, // a weight below 0 extrapolates: (-102400 + 1024000) / 4096
        {255, 0, -2048, 0},     // -127.5, kept at 0
        {0, 255, -2048, 255},   // 382.5, kept at 255
    };
    for (const TCase& c : cases)
        EXPECT_EQ(qm::ShearMix(c.Previous, c.Current, c.Weight), c.Expected)
            << c.Previous << " " << c.Current << " " << c.Weight;
    // Adding half a level before rounding would lift every odd level of a flat area by one.
    for (int32_t v = 0; v < 256; ++v)
        for (const int32_t weight : {1, 1000, 2048, 4095})
            ASSERT_EQ(qm::ShearMix(v, v, weight), v) << v << " " << weight;
}

TEST(ShearRotator, AnglesAreReducedInThousandthsWithoutOverflow)
{
    // Digits past the thousandth are cut, not rounded: 359.9999 becomes 359.999 and does not reach
    // a full turn. The remainder keeps the sign of the angle, so -400 gives -40 and not 320.
    const struct
    {
        double Angle, Expected;
    } cases[] = {
        {400, 40},           {-400, -40},           {-30, -30}, {12.3456, 12.345}, {720, 0},
        {359.9999, 359.999}, {3000000000.5, 120.5}, // far beyond 32-bit thousandths: 3000000000500 mod 360000 = 120500
    };
    // The comparison allows a few units in the last place, since values such as 12.345 have no
    // exact binary form.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(qm::ShearTurnAngle(c.Angle), c.Expected) << c.Angle;
}

// The three shears of a one-byte picture as written column by column: the reference the row-wise second shear of
// the rotator must equal. The angle lies in -45 .. 45.
TBytes ReferenceShear(const TBytes& pixels, int32_t w, int32_t h, double degrees, bool antialias, uint8_t bg,
                      int32_t& outW, int32_t& outH)
{
    // The sizes come from the function under test, so this reference checks where pixels land and
    // how they mix. The sizes have their own test above.
    const qm::TShearSizes z = qm::ShearSizes(w, h, degrees);
    const double theta = degrees * std::numbers::pi / 180;
    // This is tan(theta / 2). Both factors are taken without sign, and the direction is carried by
    // up alone, which picks the end of the picture from which the shift grows.
    const double t = std::abs(std::sin(theta / 2) / std::cos(theta / 2));
    const double s = std::abs(std::sin(theta));
    const bool up = theta > 0;
    // Without anti-aliasing the current pixel is placed as it is, so the fraction of the shift is
    // dropped and no new levels arise.
    const auto mix = [antialias](int32_t p, int32_t q, int32_t a) {
        return antialias ? qm::ShearMix(p, q, a) : static_cast<uint8_t>(q);
    };
    // One line of Count values read through Get, placed from Offset into a line of Size written through Put; the
    // pixel before a placed one is the last one placed.
    const auto placeLine = [&](int32_t count, int32_t size, double k, int32_t drop, bool truncWeight, const auto& get,
                               const auto& put) {
        // The shift k splits into the nearest whole number n and a fraction between -0.5 and 0.5.
        // For k = 2.25, n is 2 and the weight 1024. For k = 2.75, n is 3 and the weight -1024, so
        // the mix extrapolates away from the previous pixel.
        const int32_t n = qm::RoundToInt32(k);
        // The first shear cuts the weight and the other two round it. A fraction of 0.3 gives
        // 1228.8, hence 1228 in the first shear and 1229 in the others. Using one rule for all
        // three would change levels at the edges of rounding.
        const int32_t a = truncWeight ? qm::TruncToInt32((k - n) * 4096) : qm::RoundToInt32((k - n) * 4096);
        // The drop takes off the lines cut away at the start, so o can be negative. The bounds
        // test in the loop then skips the pixels that fall outside.
        const int32_t o = n - drop;
        // The line starts against the background, so its first placed pixel is blended with it.
        // Pixels skipped by the bounds test do not update p, so a line clipped at its start also
        // begins with the background.
        int32_t p = bg;
        for (int32_t i = 0; i < count; ++i)
            if (o + i >= 0 && o + i < size) {
                put(o + i, mix(p, get(i), a));
                p = get(i);
            }
        // A positive weight means the line reaches part of the way into one more pixel, where its
        // last level fades into the background. With a weight of 0 or below nothing spills over.
        if (antialias && a > 0 && o + count >= 0 && o + count < size)
            put(o + count, mix(p, bg, a));
    };
    // The first shear moves rows sideways. For a positive angle row y moves by y * t, so the lower
    // rows go furthest right; for a negative one the upper rows do. W1 is the nearest whole number
    // to h * t + w + 1, which makes room for these shifts.
    TBytes first(static_cast<size_t>(z.W1 * h), bg);
    for (int32_t y = 0; y < h; ++y)
        placeLine(
            w, z.W1, up ? y * t : (h - y) * t, 0, true, [&](int32_t i) { return pixels[size_t(y * w + i)]; },
            [&](int32_t i, uint8_t v) { first[size_t(y * z.W1 + i)] = v; });
    // The second shear moves columns down by up to W1 * s. For a positive angle the left columns
    // sink most, which makes the right side rise. D1 rows are cut at the top and as many at the
    // bottom: for 100 x 50 by 30, M = 108 shrinks to H2 = 108 - 2 * 7 = 94.
    TBytes second(static_cast<size_t>(z.W1 * z.H2), bg);
    for (int32_t x = 0; x < z.W1; ++x)
        placeLine(
            h, z.H2, up ? (z.W1 - x) * s : x * s, z.D1, false, [&](int32_t i) { return first[size_t(i * z.W1 + x)]; },
            [&](int32_t i, uint8_t v) { second[size_t(i * z.W1 + x)] = v; });
    // The third shear repeats the sideways slope of the first on the H2 rows and takes D2 columns
    // off the start of each line.
    TBytes third(static_cast<size_t>(z.W3 * z.H2), bg);
    for (int32_t y = 0; y < z.H2; ++y)
        placeLine(
            z.W1, z.W3, up ? y * t : (z.H2 - y) * t, z.D2, false,
            [&](int32_t i) { return second[size_t(y * z.W1 + i)]; },
            [&](int32_t i, uint8_t v) { third[size_t(y * z.W3 + i)] = v; });
    outW = z.W3;
    outH = z.H2;
    return third;
}

// Levels run from 0 to 250, so a test can use 251 or more as a level that does not occur in the
// picture. The x * y term gives neighbouring rows different slopes, so they are not shifted copies
// of each other. At (1, 1) the level is 37 + 91 + 1 = 129.
TBytes GreyPattern(int32_t w, int32_t h)
{
    TBytes pixels;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels.push_back(static_cast<uint8_t>((x * 37 + y * 91 + x * y) % 251));
    return pixels;
}

void FillGrey(TCVBitmap& b, const TBytes& pixels, int32_t w, int32_t h)
{
    ASSERT_TRUE(b.Allocate(w, h, cv8g));
    // The source rows lie w bytes apart. Going through GetScanLine avoids assuming the same
    // distance between the rows of the picture.
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(pixels.begin() + y * w, w, b.GetScanLine(y));
}

// The sizes include a single pixel and strips two pixels thin, where edge blending touches most of
// the picture. The angles stay within -45 to 45, because the reference makes no quarter turn
// first.
TEST(ShearRotator, OneBytePicturesEqualTheColumnByColumnShears)
{
    for (const bool antialias : {true, false})
        for (const double degrees : {30.0, -30.0, 45.0, -45.0, 12.5, -7.25, 0.5})
            for (const auto& [w, h] :
                 {std::pair{17, 11}, std::pair{5, 23}, std::pair{1, 1}, std::pair{60, 2}, std::pair{2, 60}}) {
                const TBytes pixels = GreyPattern(w, h);
                TCVBitmap b;
                FillGrey(b, pixels, w, h);
                _RotateEx8(b, degrees, antialias, 77);
                int32_t rw = 0;
                int32_t rh = 0;
                const TBytes expected = ReferenceShear(pixels, w, h, degrees, antialias, 77, rw, rh);
                // Sizes are asserted first, since the bytes can only be matched position by
                // position when the shapes agree.
                ASSERT_EQ(b.GetWidth(), rw);
                ASSERT_EQ(b.GetHeight(), rh);
                EXPECT_EQ(qm::test::PixelBytesOf(b), expected)
                    << w << " x " << h << " by " << degrees << (antialias ? " anti-aliased" : "");
            }
}

// A cv24RGB picture whose three channels are the given one-byte pictures.
void FillColour(TCVBitmap& b, const TBytes& blue, const TBytes& green, const TBytes& red, int32_t w, int32_t h)
{
    ASSERT_TRUE(b.Allocate(w, h, cv24RGB));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const auto i = static_cast<size_t>(y * w + x);
            // The initialiser takes blue first, the same order in which the rows are read back as
            // 3 * x + c further down.
            b.SetPixels_cv24RGB(x, y, TRGB{blue[i], green[i], red[i]});
        }
}

// A colour turn must equal three separate one-byte turns, so the reference check of the one-byte
// rotator carries over to cv24RGB. The angle 160 lies past 45 and so also covers the turn made
// before the shears.
TEST(ShearRotator, ColourChannelsTurnAsOneBytePicturesDo)
{
    const int32_t w = 19;
    const int32_t h = 13;
    const TBytes blue = GreyPattern(w, h);
    // Green is blue read backwards and red is blue with some bits flipped. The channels differ, so
    // a byte taken from a neighbouring channel shows up.
    TBytes green(blue.rbegin(), blue.rend());
    TBytes red(blue.size());
    for (size_t i = 0; i < red.size(); ++i)
        red[i] = static_cast<uint8_t>(blue[i] ^ 0x5A);
    const TRGB bg{10, 20, 30};
    for (const double degrees : {33.0, -21.5, 160.0}) {
        TCVBitmap colour;
        FillColour(colour, blue, green, red, w, h);
        _RotateEx(colour, degrees, true, bg);
        // The levels follow the byte order of a pixel, so index c picks the background, the source
        // channel and the byte offset alike.
        const uint8_t levels[] = {bg.b, bg.g, bg.r};
        const TBytes* channels[] = {&blue, &green, &red};
        for (int32_t c = 0; c < 3; ++c) {
            TCVBitmap grey;
            FillGrey(grey, *channels[c], w, h);
            // Each grey picture gets the background level of its own channel, otherwise the
            // blended edges could not agree.
            _RotateEx8(grey, degrees, true, levels[c]);
            ASSERT_EQ(colour.GetWidth(), grey.GetWidth());
            ASSERT_EQ(colour.GetHeight(), grey.GetHeight());
            for (int32_t y = 0; y < grey.GetHeight(); ++y)
                for (int32_t x = 0; x < grey.GetWidth(); ++x)
                    ASSERT_EQ(colour.GetScanLine(y)[3 * x + c], grey.GetScanLine(y)[x])
                        << degrees << " channel " << c << " at " << x << "," << y;
        }
    }
}

// A cv24RGB test picture of w x h with every pixel distinct enough to tell turns apart.
void FillPattern(TCVBitmap& b, int32_t w, int32_t h)
{
    const TBytes blue = GreyPattern(w, h);
    TBytes green(blue.rbegin(), blue.rend());
    FillColour(b, blue, green, blue, w, h);
}

TBytes RotatedBytes(double degrees, bool antialias, int32_t w = 12, int32_t h = 9)
{
    TCVBitmap b;
    FillPattern(b, w, h);
    _RotateEx(b, degrees, antialias, TRGB{1, 2, 3});
    TBytes bytes = qm::test::PixelBytesOf(b);
    // Width and height are appended so that two results with the same bytes in a different shape
    // do not compare equal. Each fits in one byte for the small pictures used here.
    bytes.push_back(static_cast<uint8_t>(b.GetWidth()));
    bytes.push_back(static_cast<uint8_t>(b.GetHeight()));
    return bytes;
}

TEST(ShearRotator, WholeQuarterTurnsAreExactWithoutBackground)
{
    // The sides differ, so a quarter turn that failed to swap them would fail on the width.
    TCVBitmap source;
    FillPattern(source, 12, 9);
    TCVBitmap left;
    TCVBitmap right;
    ASSERT_TRUE(_Rot90Ex(source, left));
    ASSERT_TRUE(_Rot90oEx(source, right));
    TCVBitmap half;
    // Mirroring in both directions equals a half turn, which gives a reference that needs no
    // rotator.
    half.Assign(&source);
    _FlipEx(half, fdHorizontal);
    _FlipEx(half, fdVertical);
    // Several angles share one picture because they are reduced first: 450 and -270 both end at
    // 90. The angle 0.0004 is less than a thousandth and is cut to 0, so the source must come back
    // unchanged.
    const struct
    {
        double Angle;
        TCVBitmap* Expected;
    } cases[] = {{90, &left},  {450, &left},  {-270, &left},  {270, &right},    {-90, &right},
                 {180, &half}, {-180, &half}, {360, &source}, {0.0004, &source}};
    for (const auto& c : cases) {
        TCVBitmap b;
        b.Assign(&source);
        _RotateEx(b, c.Angle, true, TRGB{1, 2, 3});
        ASSERT_EQ(b.GetWidth(), c.Expected->GetWidth()) << c.Angle;
        EXPECT_EQ(qm::test::PixelBytesOf(b), qm::test::PixelBytesOf(*c.Expected)) << c.Angle;
    }
}

TEST(ShearRotator, TurnsOfTheSameAngleGiveTheSameBytes)
{
    EXPECT_EQ(RotatedBytes(400, true), RotatedBytes(40, true));
    EXPECT_EQ(RotatedBytes(-400, false), RotatedBytes(-40, false));
    EXPECT_EQ(RotatedBytes(12.3456, true), RotatedBytes(12.345, true));
    EXPECT_EQ(RotatedBytes(3000000000.5, true), RotatedBytes(120.5, true));
    // This guards the equalities above, which would also hold if the angle had no effect at all.
    EXPECT_NE(RotatedBytes(30, true), RotatedBytes(-30, true));

    // 135: a quarter turn counter-clockwise, then the shears by 45.
    TCVBitmap source;
    FillPattern(source, 12, 9);
    TCVBitmap turned;
    ASSERT_TRUE(_Rot90Ex(source, turned));
    // The order matters: the quarter turn comes first and the shears work on its 9 x 12 result,
    // which is also what sets the final size.
    _RotateEx(turned, 45, true, TRGB{1, 2, 3});
    TCVBitmap direct;
    direct.Assign(&source);
    _RotateEx(direct, 135, true, TRGB{1, 2, 3});
    ASSERT_EQ(direct.GetWidth(), turned.GetWidth());
    EXPECT_EQ(qm::test::PixelBytesOf(direct), qm::test::PixelBytesOf(turned));
}

// A turn past 45 degrees reads the picture through its quarter turn, a band of columns at a time, without a turned
// copy: the result must be the turned copy's. The picture is wider and taller than a band (several bands and a
// part band), in both pixel sizes, for each quarter and with and without shears after it.
TEST(ShearRotator, TurnsPastFortyFiveDegreesEqualTheShearsOfTheQuarterTurnedCopy)
{
    constexpr int32_t kW = 150;
    constexpr int32_t kH = 141;
    // Angle equals Quarters * 90 + Rest, give or take full turns. So -134 is -90 - 44, and 270.5
    // is the same turn as -89.5, which is -90 + 0.5. Rest stays within -45 to 45.
    const struct
    {
        double Angle;
        int32_t Quarters; // counter-clockwise, of the copy
        double Rest;      // the shears' angle after them
    } cases[] = {{90, 1, 0},      {91.5, 1, 1.5},   {-270, 1, 0}, {-90, -1, 0},    {-91.5, -1, -1.5},
                 {-134, -1, -44}, {270.5, -1, 0.5}, {180, 2, 0},  {181.5, 2, 1.5}, {-181.5, 2, -1.5}};
    // One-byte pictures have quarter-turn routines of their own, while the half turn by two flips
    // serves both formats.
    const auto turnCopy = [](TCVBitmap& source, int32_t quarters, TCVBitmap& turned) {
        const bool grey = source.GetPixelFormat() == cv8g;
        if (quarters == 1)
            return grey ? _Rot90Ex8(source, turned) : _Rot90Ex(source, turned);
        if (quarters == -1)
            return grey ? _Rot90oEx8(source, turned) : _Rot90oEx(source, turned);
        turned.Assign(&source);
        _FlipEx(turned, fdHorizontal);
        _FlipEx(turned, fdVertical);
        return true;
    };
    for (const auto& c : cases)
        for (const bool grey : {true, false}) {
            TCVBitmap source;
            if (grey)
                FillGrey(source, GreyPattern(kW, kH), kW, kH);
            else
                FillPattern(source, kW, kH);
            TCVBitmap expected;
            ASSERT_TRUE(turnCopy(source, c.Quarters, expected));
            TCVBitmap direct;
            direct.Assign(&source);
            if (grey) {
                // With a Rest of 0 this call changes nothing, so the expected picture is then the
                // plain quarter or half turn.
                _RotateEx8(expected, c.Rest, true, 77);
                ASSERT_TRUE(_RotateEx8(direct, c.Angle, true, 77));
            } else {
                _RotateEx(expected, c.Rest, true, TRGB{1, 2, 3});
                ASSERT_TRUE(_RotateEx(direct, c.Angle, true, TRGB{1, 2, 3}));
            }
            ASSERT_EQ(direct.GetWidth(), expected.GetWidth()) << c.Angle;
            ASSERT_EQ(direct.GetHeight(), expected.GetHeight()) << c.Angle;
            EXPECT_EQ(qm::test::PixelBytesOf(direct), qm::test::PixelBytesOf(expected))
                << c.Angle << (grey ? " grey" : " colour");
        }
}

// With any one of its allocations refused (the band it reads the quarter turn through among them) a turn past 45
// degrees either reports it and leaves the picture as it was, or, where it had another way (a picture store on
// disk), ends as with all its memory; in both pixel sizes.
TEST(ShearRotator, TurnsPastFortyFiveDegreesWithoutMemoryLeaveThePicture)
{
    // The first three angles need shears after the turn and 90 needs none, so both paths meet a
    // refused allocation.
    for (const double degrees : {91.5, -91.5, 181.5, 90.0})
        for (const bool grey : {true, false}) {
            TCVBitmap picture;
            if (grey)
                FillGrey(picture, GreyPattern(90, 70), 90, 70);
            else
                FillPattern(picture, 90, 70);
            const auto turn = [&](TCVBitmap& b) {
                return grey ? _RotateEx8(b, degrees, true, 77) : _RotateEx(b, degrees, true, TRGB{1, 2, 3});
            };
            // A first run with all its memory counts the allocations of the turn and yields the
            // finished picture. The loop below then repeats the turn once for each of them and
            // refuses just that one.
            qm::TAllocationAccount counting;
            TCVBitmap whole;
            whole.Assign(&picture);
            {
                // The scope encloses only the turn. The copies before it and the comparisons after
                // it are neither counted nor refused.
                const qm::TAllocationScope scope(&counting);
                ASSERT_TRUE(turn(whole));
            }
            // A count of 0 would let the loop pass without testing anything.
            ASSERT_GT(counting.Charges(), 1);
            for (int64_t n = 1; n <= counting.Charges(); ++n) {
                TCVBitmap b;
                // Each pass starts from a fresh copy, as the turn works in place and may have
                // succeeded in the pass before.
                b.Assign(&picture);
                qm::TAllocationAccount account;
                account.FailCharge(n);
                bool turned = false;
                {
                    const qm::TAllocationScope scope(&account);
                    turned = turn(b);
                }
                // The returned value decides what the picture must be: true stands for the
                // complete result and false for the untouched source. A half-turned picture fails
                // either way.
                TCVBitmap& expected = turned ? whole : picture;
                EXPECT_EQ(b.GetWidth(), expected.GetWidth()) << degrees << ", allocation " << n;
                EXPECT_EQ(qm::test::PixelBytesOf(b), qm::test::PixelBytesOf(expected))
                    << degrees << ", allocation " << n;
            }
        }
}

// The mean row of the pixels that are Level.
double MeanRowOf(TCVBitmap& b, uint8_t level)
{
    double sum = 0;
    int32_t count = 0;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            if (b.GetPixels_cv8(x, y) == level) {
                sum += y;
                ++count;
            }
    // Without a matching pixel the result is -1, a row that no picture has, and the division by 0
    // is avoided.
    return count > 0 ? sum / count : -1;
}

TEST(ShearRotator, PositiveAnglesTurnCounterClockwise)
{
    // A bright mark at the right edge, half-way down: it rises for positive angles and sinks for negative ones.
    for (const double degrees : {30.0, -30.0, 135.0}) {
        TCVBitmap b;
        ASSERT_TRUE(b.Allocate(21, 21, cv8g));
        b.Fill(0);
        // The mark lies about 8 columns right of the centre column 10. At 30 degrees it rises by
        // about 8 * 0.5 = 4 rows and at 135 by about 8 * 0.707 = 5.7, both beyond the margin of 2
        // rows used below.
        b.FillRect(17, 9, 20, 11, 255);
        // Anti-aliasing is off so that the mark keeps the exact level 255, which MeanRowOf looks
        // for.
        _RotateEx8(b, degrees, false, 0);
        const double centre = (b.GetHeight() - 1) / 2.0;
        // Rows are counted downwards, so a mark that rises has a smaller mean row than the centre.
        if (degrees > 0)
            EXPECT_LT(MeanRowOf(b, 255), centre - 2) << degrees;
        else
            EXPECT_GT(MeanRowOf(b, 255), centre + 2) << degrees;
    }
}

TEST(ShearRotator, ShearsKeepFlatAreasAndFillTheCornersWithTheBackground)
{
    TCVBitmap b;
    ASSERT_TRUE(b.Allocate(40, 30, cv24RGB));
    // Levels that are all odd would reveal a mix that adds half a level before rounding, since
    // that lifts odd levels by one and leaves even ones alone.
    b.Fill(TRGB2TColor(TRGB{127, 63, 201}));
    // The alpha channel starts fully opaque, so the zeros checked at the corners must come from
    // the turn.
    b.GetAlphaChannel()->Fill(255);
    _RotateEx(b, 45, true, TRGB{5, 6, 7});
    const qm::TShearSizes z = qm::ShearSizes(40, 30, 45);
    ASSERT_EQ(b.GetWidth(), z.W3);
    ASSERT_EQ(b.GetHeight(), z.H2);
    const TRGB corner = b.GetPixels_cv24RGB(0, 0);
    const TRGB centre = b.GetPixels_cv24RGB(z.W3 / 2, z.H2 / 2);
    EXPECT_EQ(std::vector<int>({corner.b, corner.g, corner.r}), std::vector<int>({5, 6, 7}));
    EXPECT_EQ(std::vector<int>({centre.b, centre.g, centre.r}), std::vector<int>({127, 63, 201}));
    ASSERT_TRUE(b.GetHasAlphaChannel());
    EXPECT_EQ(b.GetAlphaChannel()->GetWidth(), z.W3);
    EXPECT_EQ(b.GetAlpha(0, 0), 0);
    EXPECT_EQ(b.GetAlpha(z.W3 - 1, z.H2 - 1), 0);
    EXPECT_EQ(b.GetAlpha(z.W3 / 2, z.H2 / 2), 255);
}

TEST(ShearRotator, WithoutAntialiasingEveryPixelIsASourcePixelOrTheBackground)
{
    const TBytes pixels = GreyPattern(15, 10);
    TCVBitmap b;
    FillGrey(b, pixels, 15, 10);
    // The background 252 lies outside the 0 to 250 of GreyPattern, so it is a distinct level of
    // its own. A blended pixel could give a level found in neither, which the set would catch.
    _RotateEx8(b, 27, false, 252);
    std::set<uint8_t> allowed(pixels.begin(), pixels.end());
    allowed.insert(252);
    for (const uint8_t v : qm::test::PixelBytesOf(b))
        ASSERT_TRUE(allowed.count(v) != 0) << int{v};
}

TEST(ShearRotator, ReportsEveryRowAndColumnOfTheShears)
{
    TCVBitmap b;
    FillPattern(b, 12, 9);
    TObject sender;
    qm::test::TReportLog log;
    _RotateEx(b, 20, true, TRGB{0, 0, 0}, log.Event(), &sender);
    const qm::TShearSizes z = qm::ShearSizes(12, 9, 20);
    // The steps are the 9 rows of the first shear, the W1 columns of the second and the H2 rows of
    // the third. For 12 x 9 by 20 that is 9 + 15 + 13 = 37.
    const int32_t steps = 9 + z.W1 + z.H2;
    ASSERT_EQ(log.Values.size(), static_cast<size_t>(steps));
    // Values start at 0 and are cut to whole percent. With 37 steps the last is 36 * 100 / 37 =
    // 97.3, reported as 97, so the rotator itself does not report 100.
    for (int32_t i = 0; i < steps; ++i)
        ASSERT_EQ(log.Values[static_cast<size_t>(i)], static_cast<int32_t>(i * (100.0 / steps))) << i;
    EXPECT_EQ(log.Senders.front(), &sender);
}

TEST(ShearRotator, OnlyItsOwnFormatsAndFiniteAnglesAreTurned)
{
    // _RotateEx hands only cv1g to the 1-bit rotator; other formats stay as they are, as with _RotateEx8.
    for (const TCVPixelFormat format : qm::test::kAllFormats) {
        if (format == cv24RGB || format == cv1g)
            continue;
        TCVBitmap b;
        ASSERT_TRUE(b.Allocate(9, 5, format));
        qm::test::WritePattern(b, 4);
        _RotateEx(b, 30, true, TRGB{1, 1, 1});
        EXPECT_TRUE(qm::test::HasPattern(b, 4)) << qm::test::FormatName(format);
        // The two formats left out here are the ones _RotateEx8 does turn.
        if (format != cv8g && format != cv8p) {
            _RotateEx8(b, 30, true, 1);
            EXPECT_TRUE(qm::test::HasPattern(b, 4)) << qm::test::FormatName(format);
        }
    }
    // Neither value can be reduced to an angle within a full turn, so the picture must come back
    // as it was.
    for (const double angle : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        TCVBitmap b;
        ASSERT_TRUE(b.Allocate(9, 5, cv24RGB));
        qm::test::WritePattern(b, 2);
        _RotateEx(b, angle, true, TRGB{1, 1, 1});
        EXPECT_TRUE(qm::test::HasPattern(b, 2));
    }
}

TEST(ShearRotator, OneBitPicturesGoToTheInverseMappingRotator)
{
    // The uncovered bits are set only when all three bytes of the background are non-zero.
    for (const TRGB bg : {TRGB{1, 1, 1}, TRGB{255, 255, 0}}) {
        // The second background has a single zero byte, and that is enough to leave the uncovered
        // bits clear.
        const bool set = bg.r != 0 && bg.g != 0 && bg.b != 0;
        TCVBitmap bits;
        ASSERT_TRUE(bits.Allocate(13, 7, cv1g));
        qm::test::WritePattern(bits, 6);
        TCVBitmap expected;
        expected.Assign(&bits);
        TProgressRec none;
        _rotate1bitEx(expected, 30, set ? 1 : 0, none);
        // The alpha channel is filled after the copy was made, because only the bits are compared
        // with expected. Opaque alpha lets the 0 at the corner below stand for an uncovered pixel.
        bits.GetAlphaChannel()->Fill(255);
        _RotateEx(bits, 30, true, bg);
        EXPECT_EQ(qm::test::BitRows(bits), qm::test::BitRows(expected));
        // After a turn by 30 the corner is not covered by the source, so its bit shows the
        // background.
        EXPECT_EQ(bits.GetPixels_cv1g(0, 0), set);
        ASSERT_TRUE(bits.GetHasAlphaChannel());
        EXPECT_EQ(bits.GetAlphaChannel()->GetWidth(), bits.GetWidth());
        EXPECT_EQ(bits.GetAlpha(0, 0), 0);
    }
}

TEST(ShearRotator, PalettePicturesKeepTheirPalette)
{
    const TBytes pixels = GreyPattern(14, 9);
    TCVBitmap grey;
    FillGrey(grey, pixels, 14, 9);
    // The grey result serves as the reference for the indexes: the rotator treats the bytes of a
    // cv8p picture like grey levels, so blending mixes index numbers and not colours.
    _RotateEx8(grey, -17, true, 9);

    TCVBitmap indexed;
    ASSERT_TRUE(indexed.Allocate(14, 9, cv8p));
    for (int32_t i = 0; i < 256; ++i)
        indexed.SetPalette(i, TRGB{static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)});
    for (int32_t y = 0; y < 9; ++y)
        std::copy_n(pixels.begin() + y * 14, 14, indexed.GetScanLine(y));
    _RotateEx8(indexed, -17, true, 9);
    EXPECT_EQ(qm::test::PixelBytesOf(indexed), qm::test::PixelBytesOf(grey));
    // Entry 200 was set with red 255 - 200 = 55, so this value shows that the palette outlived the
    // change of size.
    EXPECT_EQ(indexed.GetPalette(200).r, 55);
}

class ShearPlaceTest : public qm::test::BitmapTest
{
};

TEST_F(ShearPlaceTest, FileBackedPicturesTurnAsPicturesInMemory)
{
    const std::vector<uint8_t> expected = RotatedBytes(-23, true);
    TCVBitmap b;
    qm::test::AllocateIn(b, TPlace::File, 12, 9, cv24RGB);
    TCVBitmap pattern;
    FillPattern(pattern, 12, 9);
    // The pattern is copied in, because FillPattern allocates the picture it fills and would
    // replace the file-backed allocation made above.
    pattern.CopyRectTo(b, 0, 0, 0, 0, 12, 9);
    _RotateEx(b, -23, true, TRGB{1, 2, 3});
    TBytes bytes = qm::test::PixelBytesOf(b);
    // Width and height follow in the same order as in RotatedBytes, which built the expected
    // bytes.
    bytes.push_back(static_cast<uint8_t>(b.GetWidth()));
    bytes.push_back(static_cast<uint8_t>(b.GetHeight()));
    EXPECT_EQ(bytes, expected);
}

} // namespace
