// The nearest-neighbour rotator of every format and the inverse-mapping rotators of 1-bit and 8-bit pictures.
#include "processing/geometry/mapping_rotators.h"

#include "core/bitmap_test_util.h"
#include "platform/gfx/bitmap.h"
#include "processing/geometry/geometry.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using qm::test::TPlace;

// Every pixel of Turned is Source's pixel turned counter-clockwise by a quarter.
testing::AssertionResult IsLeftTurnOf(TCVBitmap& turned, TCVBitmap& source)
{
    // The source's width becomes the turned height, and source pixel (x, y) is looked for at (y, w
    // - 1 - x): in a picture 19 wide the top right pixel (18, 0) must arrive at (0, 0). The sizes
    // are compared first, so that the loops ask only for positions both pictures have.
    const int32_t w = source.GetWidth();
    if (turned.GetWidth() != source.GetHeight() || turned.GetHeight() != w)
        return testing::AssertionFailure() << "size " << turned.GetWidth() << " x " << turned.GetHeight();
    for (int32_t y = 0; y < source.GetHeight(); ++y)
        for (int32_t x = 0; x < w; ++x)
            if (qm::test::PixelAt(turned, y, w - 1 - x) != qm::test::PixelAt(source, x, y))
                return testing::AssertionFailure() << "source pixel " << x << "," << y;
    return testing::AssertionSuccess();
}

// Every pixel of Turned is Source's pixel turned by a half.
testing::AssertionResult IsHalfTurnOf(TCVBitmap& turned, TCVBitmap& source)
{
    // Both coordinates run backwards while the size stays: in a 19 x 10 picture pixel (0, 0) must
    // arrive at (18, 9).
    const int32_t w = source.GetWidth();
    const int32_t h = source.GetHeight();
    if (turned.GetWidth() != w || turned.GetHeight() != h)
        return testing::AssertionFailure() << "size " << turned.GetWidth() << " x " << turned.GetHeight();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (qm::test::PixelAt(turned, w - 1 - x, h - 1 - y) != qm::test::PixelAt(source, x, y))
                return testing::AssertionFailure() << "source pixel " << x << "," << y;
    return testing::AssertionSuccess();
}

// Equal sizes and pixels (1-bit filler bits are not pixels).
testing::AssertionResult SamePixels(TCVBitmap& a, TCVBitmap& b)
{
    // A difference in size ends the comparison, since b is read at positions bounded by a's size
    // alone.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return testing::AssertionFailure() << "sizes differ";
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            if (qm::test::PixelAt(a, x, y) != qm::test::PixelAt(b, x, y))
                return testing::AssertionFailure() << "pixel " << x << "," << y;
    return testing::AssertionSuccess();
}

// The parameter pairs a pixel format with the place of the picture's storage, so each TEST_P body
// below runs once for every pair.
class RotatorTest : public qm::test::BitmapTest, public testing::WithParamInterface<std::tuple<TCVPixelFormat, TPlace>>
{
};

TEST_P(RotatorTest, WholeQuarterTurnsAreExact)
{
    const auto [format, place] = GetParam();
    TCVBitmap source;
    qm::test::AllocateIn(source, place, 19, 10, format); // whole blocks of 8 x 8 pixels and edges beside them
    qm::test::WritePattern(source, 2);
    // The angles differ by whole turns, -270 + 360 = 90 and 450 - 360 = 90, so each must give the
    // same left turn.
    for (const double angle : {90.0, -270.0, 450.0}) {
        TCVBitmap turned;
        CVGRotateTo(source, turned, angle, 0);
        EXPECT_TRUE(IsLeftTurnOf(turned, source)) << angle;
    }
    // The right turn is not compared with a reference of its own. The loop above has shown 90
    // degrees to be an exact left turn, which loses no pixel, so getting the source back from it
    // proves the right turn exact as well.
    TCVBitmap right;
    TCVBitmap back;
    CVGRotateTo(source, right, -90.0, 0);
    CVGRotateTo(right, back, 90.0, 0);
    EXPECT_TRUE(SamePixels(back, source));
    TCVBitmap half;
    CVGRotateTo(source, half, 180.0, 0);
    EXPECT_TRUE(IsHalfTurnOf(half, source));
    CVGRotateTo(half, back, -180.0, 0);
    EXPECT_TRUE(SamePixels(back, source));
    CVGRotateTo(source, back, 0.0, 0);
    EXPECT_TRUE(SamePixels(back, source));
}

TEST_P(RotatorTest, AnyAngleKeepsTheCentreAndClearsTheCornersOfTheAlpha)
{
    const auto [format, place] = GetParam();
    TCVBitmap picture;
    qm::test::AllocateIn(picture, place, 9, 7, format);
    qm::test::WritePattern(picture, 4);
    picture.GetAlphaChannel()->Fill(200);
    // With odd sizes the centre is a whole pixel, (4, 3) in 9 x 7 and (5, 5) in 11 x 11, and a
    // turn about it leaves it in place at any angle. It is read now because CVGRotate turns the
    // picture in place.
    const std::vector<uint8_t> centre = qm::test::PixelAt(picture, 4, 3);
    std::vector<int32_t> reports;
    CVGRotate(picture, 30.5, 0, [&reports](TObject*, int32_t per) { reports.push_back(per); });
    // nearest(|sin| 7 + |cos| 9) = nearest(11.31) and nearest(|sin| 9 + |cos| 7) = nearest(10.60)
    ASSERT_EQ(picture.GetWidth(), 11);
    ASSERT_EQ(picture.GetHeight(), 11);
    EXPECT_EQ(qm::test::PixelAt(picture, 5, 5), centre);
    ASSERT_TRUE(picture.GetHasAlphaChannel());
    EXPECT_EQ(picture.GetAlphaChannel()->GetWidth(), 11);
    // The corner is 5 left of and 5 above the centre. Mapped back by 30.5 degrees it falls on
    // source column nearest(-4.31 + 2.54 + 4) = 2 and row nearest(-2.54 - 4.31 + 3) = -4, above
    // the picture, so its alpha is 0 and not the 200 filled in.
    EXPECT_EQ(picture.GetAlpha(0, 0), 0);
    EXPECT_EQ(picture.GetAlpha(5, 5), 200);
    // There is one report for each of the 11 result rows, and the last value agrees with 10 x 100
    // / 11 = 90.9 cut to a whole number.
    ASSERT_EQ(reports.size(), 11u);
    EXPECT_EQ(reports.back(), 90);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RotatorTest,
                         testing::Combine(testing::ValuesIn(qm::test::kAllFormats),
                                          testing::Values(TPlace::Memory, TPlace::File)));

TEST(MappingRotators, NonFiniteAnglesChangeNothing)
{
    for (const double angle : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // One grey picture goes through both rotators before it is looked at, so a change by
        // either would show.
        TCVBitmap grey;
        ASSERT_TRUE(grey.Allocate(5, 3, cv8g));
        qm::test::WritePattern(grey, 1);
        CVGRotate(grey, angle, 0);
        _rotate8bit(grey, angle, 0);
        EXPECT_TRUE(qm::test::HasPattern(grey, 1));
        TCVBitmap bits;
        ASSERT_TRUE(bits.Allocate(5, 3, cv1g));
        qm::test::WritePattern(bits, 1);
        TProgressRec progress;
        _rotate1bitEx(bits, angle, 1, progress);
        EXPECT_TRUE(qm::test::HasPattern(bits, 1));
    }
}

TEST(MappingRotators, InverseMappingTurnsExactlyOnlyForItsFiveAngles)
{
    TCVBitmap grey;
    ASSERT_TRUE(grey.Allocate(5, 3, cv8g));
    qm::test::WritePattern(grey, 3);
    TCVBitmap reference;
    // _Rot90Ex8 supplies the reference, which 90 degrees must match to the byte. The turn is made
    // in place on a copy, so that grey is still there to compare with once -90 has undone it.
    ASSERT_TRUE(_Rot90Ex8(grey, reference));
    TCVBitmap turned;
    turned.Assign(&grey);
    _rotate8bit(turned, 90.0, 0);
    EXPECT_EQ(qm::test::PixelBytesOf(turned), qm::test::PixelBytesOf(reference));
    _rotate8bit(turned, -90.0, 0);
    EXPECT_EQ(qm::test::PixelBytesOf(turned), qm::test::PixelBytesOf(grey));

    TCVBitmap colour;
    // A 5 x 3 picture turned by a quarter would be 3 wide, so a width still 5 shows that neither
    // call turned it.
    ASSERT_TRUE(colour.Allocate(5, 3, cv24RGB));
    qm::test::WritePattern(colour, 3);
    _rotate8bit(colour, 90.0, 0);
    EXPECT_EQ(colour.GetWidth(), 5); // not its format: left alone
    TProgressRec progress;
    _rotate1bitEx(colour, 90.0, 0, progress);
    EXPECT_EQ(colour.GetWidth(), 5);
}

TEST(MappingRotators, OneBitRotationSetsTheUncoveredBitsForABackground)
{
    TCVBitmap bits;
    ASSERT_TRUE(bits.Allocate(20, 20, cv1g));
    // All source bits are clear and the background is 1, so a set bit in the result can only be an
    // uncovered one. Pixel (0, 0) lies 13.5 from the centre both ways and maps to source row -9,
    // outside the picture.
    bits.Fill(0);
    TProgressRec progress;
    std::vector<int32_t> reports;
    progress.OnProgress = [&reports](TObject*, int32_t per) { reports.push_back(per); };
    _rotate1bitEx(bits, 45.0, 1, progress);
    // e = g = 0.7071: 20 x 0.7071 x 2 = 28.28
    ASSERT_EQ(bits.GetWidth(), 28);
    ASSERT_EQ(bits.GetHeight(), 28);
    EXPECT_TRUE(bits.GetPixels_cv1g(0, 0));
    EXPECT_TRUE(bits.GetPixels_cv1g(27, 27));
    EXPECT_FALSE(bits.GetPixels_cv1g(14, 14));
    EXPECT_EQ(reports.size(), 28u);

    // A second picture is needed because bits was turned in place. progress still carries the
    // callback that refers to reports, so reports has to outlive this call too.
    TCVBitmap clear;
    ASSERT_TRUE(clear.Allocate(20, 20, cv1g));
    clear.Fill(0);
    _rotate1bitEx(clear, 45.0, 0, progress);
    EXPECT_FALSE(clear.GetPixels_cv1g(0, 0));
}

// Every result pixel against the mapping written out, pixel by pixel: the rotators work only on the run of each
// row that the source reaches, and the run must miss none of its pixels and the rest keep the fill. Thin strips
// across and down, whose rows each reach a few pixels, and small pictures, at angles in every quarter.
TEST(MappingRotators, EveryPixelComesFromItsSourceOrKeepsTheFill)
{
    const std::pair<int32_t, int32_t> sizes[] = {{1, 60}, {60, 1}, {4, 37}, {7, 5}, {13, 11}};
    const double angles[] = {3, -30, 100.5, 200.25, -91, 359.5};
    // nearbyint follows the current rounding mode, by default halves to the even neighbour: 2.5
    // gives 2 and 3.5 gives 4. std::round would give 3 for 2.5 and so could name another source
    // pixel.
    const auto nearest = [](double v) { return static_cast<int32_t>(std::nearbyint(v)); };
    for (const TCVPixelFormat format : {cv1g, cv8g, cv24RGB, cv48RGB})
        for (const auto& [w, h] : sizes)
            for (const double angle : angles) {
                SCOPED_TRACE(testing::Message() << "format " << format << " " << w << " x " << h << " by " << angle);
                TCVBitmap source;
                ASSERT_TRUE(source.Allocate(w, h, format));
                qm::test::WritePattern(source, 5);
                const TColor background = 0x2A5B8C;
                // One pixel of the same format, filled with the background, shows how that colour
                // is stored there, so uncovered pixels can be compared without converting the
                // colour here. For 1-bit pictures the expected fill is a clear bit.
                TCVBitmap fill;
                ASSERT_TRUE(fill.Allocate(1, 1, format));
                fill.Fill(format == cv1g ? 0.0 : static_cast<double>(background));
                TCVBitmap turned;
                CVGRotateTo(source, turned, angle, background);
                const double c = std::cos(angle * std::numbers::pi / 180.0);
                const double s = std::sin(angle * std::numbers::pi / 180.0);
                ASSERT_EQ(turned.GetWidth(), nearest(std::abs(s * h) + std::abs(c * w)));
                ASSERT_EQ(turned.GetHeight(), nearest(std::abs(s * w) + std::abs(c * h)));
                const double cdx = (turned.GetWidth() - 1) / 2.0;
                const double cdy = (turned.GetHeight() - 1) / 2.0;
                for (int32_t j = 0; j < turned.GetHeight(); ++j)
                    for (int32_t i = 0; i < turned.GetWidth(); ++i) {
                        // The offset from the result's centre is turned and added to the source's
                        // centre, then rounded. For 1 x 60 by 3 degrees the result is 4 x 60:
                        // pixel (0, 0) gives x = nearest(-1.498 + 1.544) = 0 and y =
                        // nearest(-0.079 - 29.460 + 29.5) = 0, the source's first pixel, while (1,
                        // 0) gives x = nearest(1.045) = 1, already outside.
                        const int32_t x = nearest((i - cdx) * c - (j - cdy) * s + (w - 1) / 2.0);
                        const int32_t y = nearest((i - cdx) * s + (j - cdy) * c + (h - 1) / 2.0);
                        const bool inside = x >= 0 && y >= 0 && x < w && y < h;
                        ASSERT_EQ(qm::test::PixelAt(turned, i, j),
                                  inside ? qm::test::PixelAt(source, x, y) : qm::test::PixelAt(fill, 0, 0))
                            << "nearest-neighbour pixel " << i << "," << j;
                    }
                if (format != cv1g && format != cv8g)
                    continue;
                // The inverse mapping, with set uncovered bits and a background level.
                TCVBitmap mapped;
                // The inverse-mapping rotators work in place, so they get a copy and source stays
                // whole for the comparison below.
                mapped.Assign(&source);
                TProgressRec progress;
                ASSERT_TRUE(format == cv1g ? _rotate1bitEx(mapped, angle, 1, progress)
                                           : _rotate8bit(mapped, angle, 77));
                // Cosine and sine are cut to four decimals before use, and the sizes below are
                // cut, not rounded. For 1 x 60 by 3 degrees e = 0.9986 and g = -0.0523, so the
                // height is 0.0523 + 59.916 = 59.97 cut to 59, where the nearest-neighbour rotator
                // above gives 60.
                const double e = std::trunc(std::cos(-angle / 57.295779513082320877) * 10000.0) / 10000.0;
                const double g = std::trunc(std::sin(-angle / 57.295779513082320877) * 10000.0) / 10000.0;
                const int32_t rw = mapped.GetWidth();
                const int32_t rh = mapped.GetHeight();
                ASSERT_EQ(rw, static_cast<int32_t>(std::abs(w * e) + std::abs(h * g)));
                ASSERT_EQ(rh, static_cast<int32_t>(std::abs(w * g) + std::abs(h * e)));
                const std::vector<uint8_t> uncovered{static_cast<uint8_t>(format == cv1g ? 1 : 77)};
                for (int32_t j = 0; j < rh; ++j)
                    for (int32_t i = 0; i < rw; ++i) {
                        const double m = i - (rw / 2.0 - 0.5);
                        const double n = j - (rh / 2.0 - 0.5);
                        // Each of the two terms is cut towards zero on its own before they are
                        // added, and merging them would change results. For 20 x 20 by 45 degrees,
                        // pixel (0, 0) gives 19.05 and -9.55, so 19 - 9 = 10, while their sum 9.5
                        // would be cut to 9.
                        const int32_t x = static_cast<int32_t>((w / 2.0 - 0.5) + g * n) + static_cast<int32_t>(e * m);
                        const int32_t y = static_cast<int32_t>((h / 2.0 - 0.5) + e * n) + static_cast<int32_t>(-g * m);
                        const bool inside = x >= 0 && y >= 0 && x < w && y < h;
                        ASSERT_EQ(qm::test::PixelAt(mapped, i, j), inside ? qm::test::PixelAt(source, x, y) : uncovered)
                            << "inverse-mapped pixel " << i << "," << j;
                    }
            }
}

TEST(MappingRotators, ClassLibraryBitmapsTakeTheRotatedSizeAndBits)
{
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf1bit);
    classBitmap.SetSize(13, 6); // 13: a row with filler bits
    TCVBitmap expected;
    ASSERT_TRUE(expected.Allocate(13, 6, cv1g));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 13; ++x) {
            const bool set = (x * 3 + y * 5) % 7 < 3;
            expected.SetPixels_cv1g(x, y, set);
            // The leftmost pixel is the top bit of its byte: x = 9 is bit 0x40 of byte 1. The
            // other bits are kept, so the pixels can be set one at a time.
            uint8_t& byte = classBitmap.ScanLine(y)[x / 8];
            byte = static_cast<uint8_t>(set ? byte | (0x80 >> (x % 8)) : byte & ~(0x80 >> (x % 8)));
        }
    // Neither picture is reset between the angles: the 30 degree turn starts from the 6 x 13
    // result of the quarter turn. Both sides go through the same sequence, so the TCVBitmap
    // rotator serves as the reference for the TBitmap one at each step.
    for (const double angle : {90.0, 30.0}) {
        TProgressRec progress;
        _rotate1bitEx(expected, angle, 1, progress);
        _rotate1bit(&classBitmap, angle, 1, progress);
        ASSERT_EQ(classBitmap.GetWidth(), expected.GetWidth()) << angle;
        ASSERT_EQ(classBitmap.GetHeight(), expected.GetHeight()) << angle;
        EXPECT_EQ(classBitmap.GetPixelFormat(), pf1bit);
        TCVBitmap wrapped;
        wrapped.EncapsulateTBitmap(&classBitmap, false);
        EXPECT_EQ(qm::test::BitRows(wrapped), qm::test::BitRows(expected)) << angle;
    }
}

} // namespace
