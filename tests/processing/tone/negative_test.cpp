// The negative of every pixel format over a rectangle, against a per-pixel reference, with the eight-byte flag set
// and clear; the palette negative; and the negatives of grey and colour PNM files against ImageMagick's.
#include "processing/tone/tone.h"

#include "core/base/pixel_routines.h"
#include "core/base/view_globals.h"
#include "core/bitmap_test_util.h"
#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"
#include "processing/picture_test_support.h"
#include "processing/pnm_test_support.h"
#include "support/byte_fixtures.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qm::test::TBytes;

// Restores the eight-byte flag a test sets.
class MMXFlag
{
public:
    // The initialiser runs before the body, so FSaved takes the old flag before gMMX is
    // overwritten. The destructor puts it back on every way out of the scope, including the early
    // return of a failed ASSERT.
    explicit MMXFlag(bool Value) : FSaved(gMMX) { gMMX = Value; }
    ~MMXFlag() { gMMX = FSaved; }
    // A copy would write the saved flag back a second time, at the end of its own life, so copying
    // is ruled out.
    MMXFlag(const MMXFlag&) = delete;
    MMXFlag& operator=(const MMXFlag&) = delete;

private:
    bool FSaved;
};

// 255 - v stays within 0..255 for each 8-bit channel, so the casts lose nothing: (10, 20, 30)
// gives (245, 235, 225).
TRGB InvertedRGB(TRGB c)
{
    return CreateRGB(static_cast<uint8_t>(255 - c.r), static_cast<uint8_t>(255 - c.g), static_cast<uint8_t>(255 - c.b));
}

// The negative of one pixel, written from the definition of each format's levels.
void NegateAt(TCVBitmap& b, int32_t x, int32_t y)
{
    switch (b.GetPixelFormat()) {
    case cv1g:
        b.SetPixels_cv1g(x, y, !b.GetPixels_cv1g(x, y));
        break;
    case cv8g:
        b.SetPixels_cv8(x, y, static_cast<uint8_t>(255 - b.GetPixels_cv8(x, y)));
        break;
    case cv16g:
        b.SetPixels_cv16g(x, y, static_cast<uint16_t>(65535 - b.GetPixels_cv16g(x, y)));
        break;
    case cv24RGB:
        b.SetPixels_cv24RGB(x, y, InvertedRGB(b.GetPixels_cv24RGB(x, y)));
        break;
    case cv48RGB: {
        const TRGB48 p = b.GetPixels_cv48RGB(x, y);
        b.SetPixels_cv48RGB(x, y,
                            TRGB48{static_cast<uint16_t>(65535 - p.r), static_cast<uint16_t>(65535 - p.g),
                                   static_cast<uint16_t>(65535 - p.b)});
        break;
    }
    case cv32f:
        b.SetPixels_cv32f(x, y, 1.0f - b.GetPixels_cv32f(x, y));
        break;
    case cvCMYK:
        // CMYK and, below, CIELab are inverted in RGB: convert, invert, convert back. The expected
        // bytes therefore include the rounding of both conversions, and a routine that inverted
        // the stored channels directly would not match.
        b.SetPixels_cvCMYK(x, y, CVRGB2CMYK(InvertedRGB(CVCMYK2RGB(b.GetPixels_cvCMYK(x, y)))));
        break;
    case cvCIELab:
        b.SetPixels_cvCIELab(x, y, CVRGB2CIELAB(InvertedRGB(CVCIELAB2RGB(b.GetPixels_cvCIELab(x, y)))));
        break;
    case cv32RGB: {
        // The pixel is changed in place at four bytes each, so x = 3 starts at byte 12 of the row.
        uint8_t* p = b.GetScanLine(y) + 4 * x;
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<uint8_t>(255 - p[i]); // alpha, the fourth byte, stays
        break;
    }
    default:
        break;
    }
}

// Every row byte, padding included.
TBytes NegativeRowBytes(TCVBitmap& b)
{
    TBytes bytes;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        bytes.insert(bytes.end(), b.GetScanLine(y), b.GetScanLine(y) + b.GetRowLen());
    return bytes;
}

// Every call with the same format must give the same bytes, because the expected and the tested
// picture are filled separately and then compared. A width of 27 leaves a 1-bit row ending inside
// a byte: three full bytes and three bits. A failed ASSERT here leaves only this helper, not the
// calling test.
void FillPicture(TCVBitmap& b, TCVPixelFormat format)
{
    ASSERT_TRUE(b.Allocate(27, 5, format));
    qm::test::WritePattern(b, 41);
    // The pattern's bytes are overwritten for floats. The last pixel (26, 4) gets (130 + 68) % 101
    // = 97, so 0.97.
    if (format == cv32f) // levels 0..1, not arbitrary bit patterns
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 27; ++x)
                b.SetPixels_cv32f(x, y, static_cast<float>((x * 5 + y * 17) % 101) / 100.0f);
}

struct TRectCase
{
    const char* Name;
    int32_t X1, Y1, X2, Y2;
};

// Byte-aligned for 1-bit rows (x1 and width multiples of 8), unaligned, reaching outside, empty.
constexpr TRectCase kRects[] = {
    {"whole", 0, 0, 27, 5},        {"aligned", 8, 1, 24, 4}, {"unaligned", 3, 1, 18, 4},
    {"clipped", -5, -2, 100, 100}, {"empty", 5, 2, 5, 4},
};

class NegativeMatrix : public qm::test::BitmapTest, public testing::WithParamInterface<TCVPixelFormat>
{
};

TEST_P(NegativeMatrix, InvertsOnlyTheRectangleAsThePixelReferenceDoes)
{
    const TCVPixelFormat format = GetParam();
    for (const TRectCase& rc : kRects) {
        TCVBitmap expected;
        FillPicture(expected, format);
        // NegateAt does not check bounds, so the loops clip the rectangle to 27 x 5 themselves.
        // "clipped" then covers the whole picture, and "empty", with X1 equal to X2, touches no
        // pixel.
        for (int32_t y = std::max(rc.Y1, 0); y < std::min(rc.Y2, 5); ++y)
            for (int32_t x = std::max(rc.X1, 0); x < std::min(rc.X2, 27); ++x)
                NegateAt(expected, x, y);
        TBytes results[2];
        // The bool is also the index: results[0] is the run with the flag clear, results[1] the
        // run with it set.
        for (const bool mmx : {false, true}) {
            const MMXFlag flag(mmx);
            TCVBitmap b;
            FillPicture(b, format);
            _Negative(b, rc.X1, rc.Y1, rc.X2, rc.Y2, nullptr, nullptr);
            results[mmx] = NegativeRowBytes(b);
        }
        // Padding bytes and everything outside the rectangle are compared too.
        EXPECT_EQ(results[0], NegativeRowBytes(expected)) << rc.Name;
        // Only the run with the flag clear is held against the reference; this equality extends
        // the result to the other run.
        EXPECT_EQ(results[1], results[0]) << rc.Name << ": the eight-byte flag changed the bytes";
    }
}

// A format added here needs its own case in NegateAt, whose default leaves the pixel as it was.
// cv8p is tested separately below, since its negative changes the palette and not the pixels.
INSTANTIATE_TEST_SUITE_P(EveryFormat, NegativeMatrix,
                         testing::Values(cv1g, cv8g, cv16g, cv24RGB, cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB),
                         [](const auto& info) { return qm::test::FormatName(info.param); });

TEST(Negative, TwiceGivesThePictureBack)
{
    // Only formats with integer levels are listed, where 255 - (255 - v) is exactly v. Float
    // subtraction can round, and the CMYK and CIELab reference passes through 8-bit RGB, so two
    // negatives need not restore those bytes.
    for (const TCVPixelFormat format : {cv1g, cv8g, cv16g, cv24RGB, cv48RGB, cv32RGB}) {
        TCVBitmap b;
        FillPicture(b, format);
        const TBytes before = NegativeRowBytes(b);
        _Negative(b, 3, 1, 18, 4, nullptr, nullptr);
        _Negative(b, 3, 1, 18, 4, nullptr, nullptr);
        EXPECT_EQ(NegativeRowBytes(b), before) << qm::test::FormatName(format);
    }
}

TEST(Negative, ReportsRowsByTheRectangleRule)
{
    TCVBitmap b(10, 6, cv24RGB);
    qm::test::TReportLog log;
    TObject* const sender = reinterpret_cast<TObject*>(&log);
    _Negative(b, 0, 1, 10, 4, log.Event(), sender); // rows 1..3: 100 / 2.5 per row
    // Three rows give the divisor 3 - 0.5. The last report passes 100 and is expected unclamped.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{40, 80, 120}));
    EXPECT_EQ(log.Senders, (std::vector<TObject*>(3, sender)));
}

TEST(Negative, OfAPaletteInvertsEveryEntryAndNoPixel)
{
    TCVBitmap b(6, 2, cv8p);
    // Green wraps at 256: entry 100 gets 300 - 256 = 44, whose negative is 211. Blue is 200
    // throughout and becomes 55.
    for (int32_t i = 0; i < b.GetPaletteLen(); ++i)
        b.SetPalette(i, CreateRGB(static_cast<uint8_t>(i), static_cast<uint8_t>(3 * i), 200));
    qm::test::WritePattern(b, 9);
    const TBytes pixels = NegativeRowBytes(b);
    qm::test::TReportLog log;
    _Negative(b, 2, 0, 3, 1, log.Event(), nullptr); // the rectangle does not limit the palette
    ASSERT_EQ(b.GetPaletteLen(), 256);
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_TRUE(EqualRGB(b.GetPalette(i),
                             CreateRGB(static_cast<uint8_t>(255 - i), static_cast<uint8_t>(255 - (3 * i) % 256), 55)))
            << i;
    EXPECT_EQ(NegativeRowBytes(b), pixels);
    // No rows are worked through for a palette, so no progress is expected at all.
    EXPECT_TRUE(log.Values.empty());
}

TBytes NegativeOfPnm(const TBytes& file)
{
    TCVBitmap b;
    qm::test::LoadPnm(file, b);
    _Negative(b, 0, 0, b.GetWidth(), b.GetHeight(), nullptr, nullptr);
    return qm::test::PnmPixelsOf(b);
}

TEST(Negative, OfPnmFilesEqualsImageMagicksNegate)
{
    const std::string folder = qm::test::TestDataDir() + "/tone/";
    for (const char* name : {"grey", "rgb"}) {
        const std::string ext = std::string(name) == "grey" ? ".pgm" : ".ppm";
        const TBytes source = qm::test::ReadFileBytes(folder + name + ext);
        const TBytes negated = qm::test::ReadFileBytes(folder + name + "-negate" + ext);
        // Equal headers are required first, so that a difference in the pixel bytes below can only
        // come from the levels and not from another size or depth.
        ASSERT_EQ(qm::test::SplitPnm(source).Header, qm::test::SplitPnm(negated).Header) << name;
        EXPECT_EQ(NegativeOfPnm(source), qm::test::SplitPnm(negated).Pixels) << name;
    }
}

} // namespace
