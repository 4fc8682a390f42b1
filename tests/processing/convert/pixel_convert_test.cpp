// The pixel-format conversion matrix: every pair of formats with worked values (grey weights, rounding, low-byte
// wraps of float samples, the dither index), the routes through cv24RGB, alpha hand-over and failures.
#include "core/bitmap_test_util.h"

#include "core/colour/cmyk.h"
#include "core/colour/colour_space.h"
#include "platform/base/system_info.h"
#include "processing/convert/pixel_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace qm::test {
namespace {

// Channels are ints, so one type serves the 8-bit helpers and the 16-bit Rgb48 rows (values up to
// 65535). The row builders narrow each value to the channel width, so a number that is too large
// wraps silently instead of failing.
struct RGB
{
    int r, g, b;
};

// Narrows each int to its low byte, which lets the tables use plain literals such as 0xA0 or 255
// without a cast or a narrowing error.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Appends the object's bytes exactly as they lie in memory, so words and floats come out in the
// machine's own byte order, matching pixels that are read back as raw bytes. T has to be trivially
// copyable and free of padding, because padding bytes would take part in the comparisons.
template <typename T>
void Append(std::vector<uint8_t>& out, const T& v)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// Each int becomes a 16-bit word of two bytes in native order. The parameter is int so that 65535
// and hexadecimal values can be written directly.
std::vector<uint8_t> Words(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        Append(out, static_cast<uint16_t>(v));
    return out;
}

// Rows built here are compared byte for byte, so an expected float must be the identical bit
// pattern and not merely a close value. Zero and negative zero would already differ.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> out;
    for (float v : values)
        Append(out, v);
    return out;
}

// cv24RGB rows: blue, green, red.
std::vector<uint8_t> Rgb24(std::initializer_list<RGB> values)
{
    std::vector<uint8_t> out;
    for (const RGB& c : values)
        out.insert(out.end(), {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r)});
    return out;
}

// cv32RGB rows: blue, green, red, then the fourth byte.
std::vector<uint8_t> Rgb32(std::initializer_list<RGB> values, int fourth = 255)
{
    // One fourth byte serves the whole row. The default 255 is what the matrix expects in
    // converted cv32RGB pictures, even when the source is a format without such a byte.
    std::vector<uint8_t> out;
    for (const RGB& c : values)
        out.insert(out.end(), {static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r),
                               static_cast<uint8_t>(fourth)});
    return out;
}

// cv48RGB rows: red, green, blue words.
std::vector<uint8_t> Rgb48(std::initializer_list<RGB> values)
{
    std::vector<uint8_t> out;
    for (const RGB& c : values)
        for (int w : {c.r, c.g, c.b})
            Append(out, static_cast<uint16_t>(w));
    return out;
}

// Bytes go out in the order given, with no swapping. As a target the fourth byte is the largest
// channel and the others are scaled to it, truncating: (10, 20, 30) gives 10 x 255 / 30 = 85, 20 x
// 255 / 30 = 170, 255 and 30. Black is expected as (0, 0, 0, 1), so the fourth byte is 1 there and
// not 0.
std::vector<uint8_t> Cmyk(std::initializer_list<std::array<int, 4>> values)
{
    std::vector<uint8_t> out;
    for (const auto& v : values)
        for (int b : v)
            out.push_back(static_cast<uint8_t>(b));
    return out;
}

// cvCIELab targets hold CVRGB2CIELAB of the colour they come from.
std::vector<uint8_t> LabOf(std::initializer_list<RGB> values)
{
    std::vector<uint8_t> out;
    // The expected bytes come from the library's own colour function, so the matrix checks that
    // the right pixel reaches it, in the right channel order, and not the Lab arithmetic itself.
    // TRGB is filled blue first.
    for (const RGB& c : values)
        Append(out,
               CVRGB2CIELAB(TRGB{static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r)}));
    return out;
}

// The float grey of the library's formula, for colours whose quotient is not a short decimal.
float GreyF(int r, int g, int b)
{
    // The sum and the division run in double and are narrowed once at the end. Rounding to float
    // earlier could change the last bit, and the rows are compared bit for bit.
    return static_cast<float>((r * 0.2126 + g * 0.7152 + b * 0.0722) / 255);
}

// These are 8-bit colours. Sixteen-bit rows spell out 65535, since 255 in a cv48RGB word would be
// nearly black.
constexpr RGB kWhite{255, 255, 255};
constexpr RGB kBlack{0, 0, 0};

// Each source picture is one row; its pixels and what they stand for:
//  cv1g     set, clear, set                                   (white, black, white)
//  cv8p     index 0 = (255, 0, 0), index 1 = (10, 20, 30)      grey8 53, 18; grey16 13893, 4787
//  cv8g     1, 255, 128
//  cv16g    0x1234, 0xFFFF, 0x0100                             high bytes 18, 255, 1
//  cv24RGB  (255, 0, 0), (10, 20, 30)
//  cv32f    1.5, -0.1, 0.5                                     x 255: 382 -> 126, -25 -> 231, 127
//  cvCMYK   (255, 0, 128, 255), (200, 100, 50, 255)            (255, 0, 128), (200, 100, 50): grey8 63, 117
//  cv48RGB  (65535 x 3), (0x1234, 0x5678, 0x9ABC)              high bytes (255 x 3), (18, 86, 154): grey8 77
//  cvCIELab (0, 0, 0), (255, 0, 0)                             black and white
//  cv32RGB  (10, 20, 30, 7), (255, 0, 0, 99)
std::unique_ptr<TCVBitmap> MakeSource(TCVPixelFormat format)
{
    auto b = std::make_unique<TCVBitmap>();
    // The storage settings go in before Allocate, the call that creates the pixels.
    b->SetLocation(cvMemory);
    b->SetMinFileSize(std::numeric_limits<int64_t>::max());
    std::vector<uint8_t> row;
    int32_t width = 2;
    switch (format) {
    case cv1g:
        width = 3;
        // 0xA0 is 1010 0000: the highest bit is the leftmost pixel, giving set, clear, set. The
        // five low bits lie beyond the width of 3.
        row = Bytes({0xA0});
        break;
    case cv8p:
        row = Bytes({0, 1});
        break;
    case cv8g:
        width = 3;
        row = Bytes({1, 255, 128});
        break;
    case cv16g:
        width = 3;
        row = Words({0x1234, 0xFFFF, 0x0100});
        break;
    case cv24RGB:
        row = Rgb24({{255, 0, 0}, {10, 20, 30}});
        break;
    case cv32f:
        width = 3;
        // Two samples lie outside 0..1 on purpose, so that the targets show how a level beyond the
        // byte or word range wraps.
        row = Floats({1.5f, -0.1f, 0.5f});
        break;
    case cvCMYK:
        row = Cmyk({{255, 0, 128, 255}, {200, 100, 50, 255}});
        break;
    case cv48RGB:
        row = Rgb48({{65535, 65535, 65535}, {0x1234, 0x5678, 0x9ABC}});
        break;
    case cvCIELab:
        row = Bytes({0, 0, 0, 255, 0, 0});
        break;
    case cv32RGB:
        // Written as raw bytes because the two pixels carry different fourth bytes, which Rgb32
        // cannot express. Blue comes first, so 30, 20, 10, 7 is the colour (10, 20, 30) with
        // fourth byte 7. The 7 and 99 must not show up in any converted row.
        row = Bytes({30, 20, 10, 7, 0, 0, 255, 99});
        break;
    default:
        break;
    }
    // EXPECT and not ASSERT, because the fatal GoogleTest macros return without a value and this
    // function returns a pointer.
    EXPECT_TRUE(b->Allocate(width, 1, format));
    // Copies just the bytes of real pixels. A scan line may be longer than that, and the tests
    // therefore compare no more bytes than a case lists.
    std::memcpy(b->GetScanLine(0), row.data(), row.size());
    if (format == cv8p) {
        // TRGB lists blue, green, red, so {0, 0, 255} is red and {30, 20, 10} is (10, 20, 30). The
        // palette is set once the bitmap has its cv8p format.
        b->SetPalette(0, TRGB{0, 0, 255});
        b->SetPalette(1, TRGB{30, 20, 10});
    }
    return b;
}

// A cv8p result: the palette entries to check.
enum class Palette
{
    // HasPalette succeeds at once for this value without reading the bitmap's palette, so it suits
    // targets of any format.
    None,
    BlackWhite, // entries 0 and 1
    GreyRamp,   // every entry i = (i, i, i)
    Listed,     // the colours given, in order, then black
};

// One ordered pair of formats with the outcome expected for the picture MakeSource builds. The
// same entry drives the route check, the copy between two bitmaps and the conversion in place, so
// a changed value affects all three.
struct MatrixCase
{
    TCVPixelFormat from;
    TCVPixelFormat to;
    // Checked twice: against the answer of ConversionRoute, and against the source's own format
    // after CopyAndConvertFormat. A cvCMYK source is still cvCMYK after going to cv24RGB, but is
    // cv24RGB after going to cv8g.
    bool via24; // the source itself ends as cv24RGB
    // Expected bytes of row 0. Its length also decides how many bytes are read back, so it must
    // cover the pixels and leave out any padding.
    std::vector<uint8_t> row;
    Palette palette = Palette::None;
    // Read only for Palette::Listed. The default initialiser lets the other entries stop after the
    // row or the palette kind.
    std::vector<RGB> listed = {};
};

// The ordered-dither entries of the first three pixels of row 0 are 0, 48 and 12.
const MatrixCase kMatrix[] = {
    // from cv1g
    {cv1g, cv8p, false, Bytes({1, 0, 1}), Palette::BlackWhite},
    {cv1g, cv8g, false, Bytes({255, 0, 255})},
    {cv1g, cv16g, false, Words({65535, 0, 65535})},
    {cv1g, cv24RGB, false, Rgb24({kWhite, kBlack, kWhite})},
    {cv1g, cv32f, false, Floats({1.0f, 0.0f, 1.0f})},
    {cv1g, cvCMYK, true, Cmyk({{255, 255, 255, 255}, {0, 0, 0, 1}, {255, 255, 255, 255}})},
    {cv1g, cv48RGB, false, Rgb48({{65535, 65535, 65535}, {0, 0, 0}, {65535, 65535, 65535}})},
    {cv1g, cvCIELab, true, LabOf({kWhite, kBlack, kWhite})},
    {cv1g, cv32RGB, false, Rgb32({kWhite, kBlack, kWhite})},
    // from cv8p: levels 53 shr 2 = 13 > 0, 18 shr 2 = 4 < 48
    {cv8p, cv1g, false, Bytes({0x80})},
    {cv8p, cv8g, false, Bytes({53, 18})},
    {cv8p, cv16g, false, Words({13893, 4787})},
    {cv8p, cv24RGB, false, Rgb24({{255, 0, 0}, {10, 20, 30}})},
    {cv8p, cv32f, false, Floats({0.2126f, GreyF(10, 20, 30)})},
    {cv8p, cvCMYK, true, Cmyk({{255, 0, 0, 255}, {85, 170, 255, 30}})},
    {cv8p, cv48RGB, false, Rgb48({{65535, 0, 0}, {2570, 5140, 7710}})},
    {cv8p, cvCIELab, true, LabOf({{255, 0, 0}, {10, 20, 30}})},
    {cv8p, cv32RGB, false, Rgb32({{255, 0, 0}, {10, 20, 30}})},
    // from cv8g: levels 0, 63, 32 against 0, 48, 12
    {cv8g, cv1g, false, Bytes({0x60})},
    {cv8g, cv8p, false, Bytes({1, 255, 128}), Palette::GreyRamp},
    {cv8g, cv16g, false, Words({257, 65535, 32896})},
    {cv8g, cv24RGB, false, Rgb24({{1, 1, 1}, kWhite, {128, 128, 128}})},
    {cv8g, cv32f, false, Floats({static_cast<float>(1 / 255.0), 1.0f, static_cast<float>(128 / 255.0)})},
    {cv8g, cvCMYK, true, Cmyk({{255, 255, 255, 1}, {255, 255, 255, 255}, {255, 255, 255, 128}})},
    {cv8g, cv48RGB, false, Rgb48({{257, 257, 257}, {65535, 65535, 65535}, {32896, 32896, 32896}})},
    {cv8g, cvCIELab, true, LabOf({{1, 1, 1}, kWhite, {128, 128, 128}})},
    {cv8g, cv32RGB, false, Rgb32({{1, 1, 1}, kWhite, {128, 128, 128}})},
    // from cv16g: levels v shr 10 = 4, 63, 0 against 0, 48, 12
    {cv16g, cv1g, false, Bytes({0xC0})},
    {cv16g, cv8p, false, Bytes({18, 255, 1}), Palette::GreyRamp},
    {cv16g, cv8g, false, Bytes({18, 255, 1})},
    {cv16g, cv24RGB, false, Rgb24({{18, 18, 18}, kWhite, {1, 1, 1}})},
    {cv16g, cv32f, false, Floats({static_cast<float>(4660 / 65535.0), 1.0f, static_cast<float>(256 / 65535.0)})},
    {cv16g, cvCMYK, true, Cmyk({{255, 255, 255, 18}, {255, 255, 255, 255}, {255, 255, 255, 1}})},
    {cv16g, cv48RGB, false, Rgb48({{0x1234, 0x1234, 0x1234}, {65535, 65535, 65535}, {256, 256, 256}})},
    {cv16g, cvCIELab, true, LabOf({{18, 18, 18}, kWhite, {1, 1, 1}})},
    {cv16g, cv32RGB, false, Rgb32({{18, 18, 18}, kWhite, {1, 1, 1}})},
    // from cv24RGB
    {cv24RGB, cv1g, false, Bytes({0x80})},
    {cv24RGB, cv8p, false, Bytes({0, 1}), Palette::Listed, {{255, 0, 0}, {10, 20, 30}}},
    {cv24RGB, cv8g, false, Bytes({53, 18})},
    {cv24RGB, cv16g, false, Words({13893, 4787})},
    {cv24RGB, cv32f, false, Floats({0.2126f, GreyF(10, 20, 30)})},
    {cv24RGB, cvCMYK, false, Cmyk({{255, 0, 0, 255}, {85, 170, 255, 30}})},
    {cv24RGB, cv48RGB, false, Rgb48({{65535, 0, 0}, {2570, 5140, 7710}})},
    {cv24RGB, cvCIELab, false, LabOf({{255, 0, 0}, {10, 20, 30}})},
    {cv24RGB, cv32RGB, false, Rgb32({{255, 0, 0}, {10, 20, 30}})},
    // from cv32f: low bytes 126, 231, 127 (levels 31, 57, 31); low words 32766, 58983, 32767
    {cv32f, cv1g, false, Bytes({0xE0})},
    {cv32f, cv8p, false, Bytes({126, 231, 127}), Palette::GreyRamp},
    {cv32f, cv8g, false, Bytes({126, 231, 127})},
    {cv32f, cv16g, false, Words({32766, 58983, 32767})},
    {cv32f, cv24RGB, false, Rgb24({{126, 126, 126}, {231, 231, 231}, {127, 127, 127}})},
    {cv32f, cvCMYK, true, Cmyk({{255, 255, 255, 126}, {255, 255, 255, 231}, {255, 255, 255, 127}})},
    {cv32f, cv48RGB, false, Rgb48({{32766, 32766, 32766}, {58983, 58983, 58983}, {32767, 32767, 32767}})},
    {cv32f, cvCIELab, true, LabOf({{126, 126, 126}, {231, 231, 231}, {127, 127, 127}})},
    {cv32f, cv32RGB, false, Rgb32({{126, 126, 126}, {231, 231, 231}, {127, 127, 127}})},
    // from cvCMYK: levels 15, 29 against 0, 48
    {cvCMYK, cv1g, true, Bytes({0x80})},
    {cvCMYK, cv8p, true, Bytes({0, 1}), Palette::Listed, {{255, 0, 128}, {200, 100, 50}}},
    {cvCMYK, cv8g, true, Bytes({63, 117})},
    {cvCMYK, cv16g, true, Words({16360, 30184})},
    {cvCMYK, cv24RGB, false, Rgb24({{255, 0, 128}, {200, 100, 50}})},
    {cvCMYK, cv32f, true, Floats({GreyF(255, 0, 128), GreyF(200, 100, 50)})},
    {cvCMYK, cv48RGB, true, Rgb48({{65535, 0, 32896}, {51400, 25700, 12850}})},
    {cvCMYK, cvCIELab, true, LabOf({{255, 0, 128}, {200, 100, 50}})},
    {cvCMYK, cv32RGB, false, Rgb32({{255, 0, 128}, {200, 100, 50}})},
    // from cv48RGB: levels 63, 77 shr 2 = 19 against 0, 48
    {cv48RGB, cv1g, false, Bytes({0x80})},
    {cv48RGB, cv8p, true, Bytes({0, 1}), Palette::Listed, {kWhite, {18, 86, 154}}},
    {cv48RGB, cv8g, false, Bytes({255, 77})},
    {cv48RGB, cv16g, false, Words({65535, 19741})},
    {cv48RGB, cv24RGB, false, Rgb24({kWhite, {18, 86, 154}})},
    // 65535 x (0.2126 + 0.7152 + 0.0722) / 256 / 255 = 1 + 1/256: sixteen-bit white goes past 1.
    {cv48RGB, cv32f, false,
     Floats({1.00390625f,
             static_cast<float>((0x1234 * 0.2126 / 256 + 0x5678 * 0.7152 / 256 + 0x9ABC * 0.0722 / 256) / 255)})},
    {cv48RGB, cvCMYK, true, Cmyk({{255, 255, 255, 255}, {29, 142, 255, 154}})},
    {cv48RGB, cvCIELab, true, LabOf({kWhite, {18, 86, 154}})},
    {cv48RGB, cv32RGB, false, Rgb32({kWhite, {18, 86, 154}})},
    // from cvCIELab (black, white): levels 0, 63 against 0, 48; a grey picture quantises to the grey ramp
    {cvCIELab, cv1g, true, Bytes({0x40})},
    {cvCIELab, cv8p, true, Bytes({0, 255}), Palette::GreyRamp},
    {cvCIELab, cv8g, true, Bytes({0, 255})},
    {cvCIELab, cv16g, true, Words({0, 65535})},
    {cvCIELab, cv24RGB, false, Rgb24({kBlack, kWhite})},
    {cvCIELab, cv32f, true, Floats({0.0f, 1.0f})},
    {cvCIELab, cvCMYK, true, Cmyk({{0, 0, 0, 1}, {255, 255, 255, 255}})},
    {cvCIELab, cv48RGB, true, Rgb48({{0, 0, 0}, {65535, 65535, 65535}})},
    {cvCIELab, cv32RGB, false, Rgb32({kBlack, kWhite})},
    // from cv32RGB: levels 4, 13 against 0, 48
    {cv32RGB, cv1g, true, Bytes({0x80})},
    {cv32RGB, cv8p, true, Bytes({0, 1}), Palette::Listed, {{10, 20, 30}, {255, 0, 0}}},
    {cv32RGB, cv8g, true, Bytes({18, 53})},
    {cv32RGB, cv16g, true, Words({4787, 13893})},
    {cv32RGB, cv24RGB, false, Rgb24({{10, 20, 30}, {255, 0, 0}})},
    {cv32RGB, cv32f, true, Floats({GreyF(10, 20, 30), 0.2126f})},
    {cv32RGB, cvCMYK, true, Cmyk({{85, 170, 255, 30}, {255, 0, 0, 255}})},
    {cv32RGB, cv48RGB, true, Rgb48({{2570, 5140, 7710}, {65535, 0, 0}})},
    {cv32RGB, cvCIELab, true, LabOf({{10, 20, 30}, {255, 0, 0}})},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MatrixCase. A failing parameter is then named by its two formats instead of a dump of the
// struct's bytes.
void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << FormatName(c.from) << " -> " << FormatName(c.to);
}

// The pixel bytes of row 0 (a cv1g row: the bits of the picture's width only).
std::vector<uint8_t> RowBytes(TCVBitmap& b, size_t count)
{
    // The caller must not ask for more bytes than the scan line holds, as count is used unchecked.
    const uint8_t* row = b.GetScanLine(0);
    std::vector<uint8_t> out(row, row + count);
    // Clears the unused low bits of the last byte, whose content is not part of the picture. For
    // width 3, 0xFF00 shr 3 is 0x1FE0, whose low byte 0xE0 keeps the three leftmost pixels. A
    // width divisible by 8 has to skip this: a shift by 0 would leave a mask of 0x00 and wipe
    // eight real pixels. For cv1g, count must reach the row's last byte, since that is the one
    // masked.
    if (b.GetPixelFormat() == cv1g && !out.empty() && b.GetWidth() % 8 != 0)
        out.back() &= static_cast<uint8_t>(0xFF00u >> (b.GetWidth() % 8));
    return out;
}

// Builds the expected entries for the case's palette kind and compares them in order, stopping at
// the first difference. Returning an AssertionResult lets EXPECT_TRUE report which entry was
// wrong.
testing::AssertionResult HasPalette(TCVBitmap& b, const MatrixCase& c)
{
    const auto is = [&b](int i, RGB e) {
        const TRGB p = b.GetPalette(i);
        return p.r == e.r && p.g == e.g && p.b == e.b;
    };
    std::vector<RGB> expected;
    switch (c.palette) {
    case Palette::None:
        return testing::AssertionSuccess();
    case Palette::BlackWhite:
        // Two entries are listed, so the comparison loop looks at indices 0 and 1 and ignores
        // whatever follows.
        expected = {kBlack, kWhite};
        break;
    case Palette::GreyRamp:
        for (int i = 0; i < 256; ++i)
            expected.push_back({i, i, i});
        break;
    case Palette::Listed:
        expected = c.listed;
        // Pads the given colours to a full palette. With two listed colours, entries 2 to 255 must
        // be black, so leftovers in unused entries are caught as well.
        expected.resize(256, kBlack);
        break;
    }
    for (size_t i = 0; i < expected.size(); ++i)
        if (!is(static_cast<int>(i), expected[i]))
            return testing::AssertionFailure() << "palette entry " << i;
    return testing::AssertionSuccess();
}

// Joins the shared bitmap fixture with a matrix entry as parameter, so each TEST_P below runs once
// per entry of kMatrix.
class ConversionMatrix : public BitmapTest, public testing::WithParamInterface<MatrixCase>
{
};

} // namespace

TEST(ConversionRoutes, EveryPairOfTheMatrixHasOneCaseAndSameOrNullPairsHaveNone)
{
    // Walks all ordered pairs, cvnull included, by casting the counters to the enum, which relies
    // on the format values running from 0 to kCVPixelFormatCount - 1. A newly added format fails
    // here until the matrix has entries for it.
    for (int from = 0; from < kCVPixelFormatCount; ++from) {
        for (int to = 0; to < kCVPixelFormatCount; ++to) {
            const auto f = static_cast<TCVPixelFormat>(from);
            const auto t = static_cast<TCVPixelFormat>(to);
            const MatrixCase* found = nullptr;
            for (const MatrixCase& c : kMatrix)
                if (c.from == f && c.to == t)
                    found = &c;
            const qm::TConversionRoute route = qm::ConversionRoute(f, t);
            // Nothing is to be converted for these pairs: the route must be None, and a matrix
            // entry for one of them would be a mistake in the table.
            if (from == to || f == cvnull || t == cvnull) {
                EXPECT_EQ(route, qm::TConversionRoute::None) << FormatName(f) << " -> " << FormatName(t);
                EXPECT_EQ(found, nullptr);
                continue;
            }
            // Fatal on purpose, because the next check reads through the pointer.
            ASSERT_NE(found, nullptr) << FormatName(f) << " -> " << FormatName(t);
            EXPECT_EQ(route, found->via24 ? qm::TConversionRoute::Via24 : qm::TConversionRoute::Direct)
                << FormatName(f) << " -> " << FormatName(t);
        }
    }
}

TEST_P(ConversionMatrix, CopyAndConvertFormatWritesTheWorkedValues)
{
    const MatrixCase& c = GetParam();
    // Built afresh for each case, since a conversion by way of cv24RGB changes the source too.
    const auto source = MakeSource(c.from);
    TCVBitmap target;
    ASSERT_TRUE(target.Allocate(source->GetWidth(), 1, c.to));
    // The method is read from the target, not the source, and has to be set before the copy. The
    // default is the threshold, which judges differently: the cv16g row gives 0xC0 with the
    // ordered dither but 0x40 with the threshold.
    target.SetDitherMethod(cvOrdered);
    ASSERT_TRUE(target.CopyAndConvertFormat(*source));
    EXPECT_EQ(RowBytes(target, c.row.size()), c.row);
    EXPECT_TRUE(HasPalette(target, c));
    EXPECT_EQ(source->GetPixelFormat(), c.via24 ? cv24RGB : c.from) << "the source is converted only on the way via 24";
}

TEST_P(ConversionMatrix, ConvertToPixelFormatGivesTheSameValuesInPlace)
{
    // Same table, but one bitmap is both source and target. The dither method is therefore set on
    // the picture itself, and its width is noted first, to be compared once the conversion is
    // done.
    const MatrixCase& c = GetParam();
    const auto picture = MakeSource(c.from);
    const int32_t width = picture->GetWidth();
    picture->SetDitherMethod(cvOrdered);
    ASSERT_TRUE(picture->ConvertToPixelFormat(c.to));
    EXPECT_EQ(picture->GetPixelFormat(), c.to);
    EXPECT_EQ(picture->GetWidth(), width);
    EXPECT_EQ(RowBytes(*picture, c.row.size()), c.row);
    EXPECT_TRUE(HasPalette(*picture, c));
}

// Turns the matrix into one test instance per entry for each TEST_P of the fixture, so a single
// broken pair shows up as a failure of its own.
INSTANTIATE_TEST_SUITE_P(EveryPair, ConversionMatrix, testing::ValuesIn(kMatrix));

TEST(ConversionMatrixSources, LabSourcePixelsStandForBlackAndWhite)
{
    // The cvCIELab rows of the matrix rely on these two colours.
    const TRGB black = CVCIELAB2RGB(TCIELab{0, 0, 0});
    const TRGB white = CVCIELAB2RGB(TCIELab{255, 0, 0});
    EXPECT_EQ(Rgb24({{black.r, black.g, black.b}, {white.r, white.g, white.b}}), Rgb24({kBlack, kWhite}));
}

// ---------------------------------------------------------------------------------------------------------------
// Float samples.

TEST(FloatSamples, TruncationIsDefinedForEveryDouble)
{
    // The list covers rounding toward zero on both sides and the edges of int64_t. Casting a
    // double that does not fit is undefined behaviour in C++, so such values, infinities and NaN
    // are expected to give 0. -2^63 itself still fits, while the next double below it does not.
    const struct
    {
        double value;
        int64_t expected;
    } cases[] = {
        {382.5, 382},
        {-25.5, -25},
        {0.999, 0},
        {-0.999, 0},
        {9223372036854774784.0, 9223372036854774784}, // the largest double below 2^63
        {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
        {9223372036854775808.0, 0}, // 2^63 does not fit
        {-9223372036854777856.0, 0},
        {1e300, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::TruncSample(c.value), c.expected) << c.value;
    // The low bits are taken after truncation: 382 - 256 = 126, -25 + 256 = 231, and 98302 - 65536
    // = 32766. The last input is 1.5 x 65535, the 16-bit level of the first cv32f sample in the
    // matrix.
    EXPECT_EQ(qm::TruncLow8(382.5), 126);
    EXPECT_EQ(qm::TruncLow8(-25.5), 231);
    EXPECT_EQ(qm::TruncLow16(98302.5), 32766);
}

TEST(FloatSamples, NaNInfinitiesAndHugeValuesConvertToZeroInEveryTarget)
{
    // Even the finite values leave the int64_t range once scaled: 1e30 x 255 is far above 2^63.
    // All five samples therefore take the zero result and not a wrapped low byte.
    const float samples[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    // The targets listed use whole bytes per pixel, which the byte count below depends on. A cv1g
    // target would give 1 / 8 = 0 bytes and check nothing.
    for (TCVPixelFormat to : {cv8p, cv8g, cv16g, cv24RGB, cv48RGB, cv32RGB}) {
        TCVBitmap b(5, 1, cv32f);
        std::memcpy(b.GetScanLine(0), samples, sizeof samples);
        ASSERT_TRUE(b.ConvertToPixelFormat(to));
        const int64_t bytes = qm::BitCountOf(to) / 8;
        const uint8_t* row = b.GetScanLine(0);
        for (int64_t i = 0; i < 5 * bytes; ++i) {
            // The fourth byte of a cv32RGB pixel does not come from the sample, so it stays 255
            // while the three colour bytes are 0.
            if (to == cv32RGB && i % 4 == 3)
                EXPECT_EQ(row[i], 255) << FormatName(to);
            else
                EXPECT_EQ(row[i], 0) << FormatName(to) << " byte " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The ordered dither.

TEST(OrderedDither, FlatGrey128IsWhiteWhereTheEntryIsBelow32)
{
    // Grey 128 is level 128 shr 2 = 32, and a pixel turns white when its level is above its table
    // entry. Checking the total as well as each pixel ties the result to a fixed number: half of
    // the 256 pixels.
    TCVBitmap b(16, 16, cv8g);
    b.Fill(128);
    b.SetDitherMethod(cvOrdered);
    ASSERT_TRUE(b.ConvertToPixelFormat(cv1g));
    int white = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool set = b.GetPixels_cv1g(x, y);
            white += set ? 1 : 0;
            EXPECT_EQ(set, qm::OrderedDitherEntry(x, y) < 32) << x << ", " << y;
        }
    EXPECT_EQ(white, 128);
}

TEST(OrderedDither, TheColumnChoosesTheTableRow)
{
    // Level 40 (grey 160): pixel (1, 0) meets entry 48 and stays black, pixel (0, 1) meets entry 32 and turns
    // white. A transposed table would give the opposite.
    const struct
    {
        int32_t x, y, entry;
    } cases[] = {{0, 0, 0}, {1, 0, 48}, {0, 1, 32}, {7, 0, 63}, {0, 7, 42}, {3, 4, 62}, {9, 10, 56}};
    // The pair (9, 10) lies beyond the first eight columns and rows, so it checks that coordinates
    // outside the table are folded back into it.
    for (const auto& c : cases)
        EXPECT_EQ(qm::OrderedDitherEntry(c.x, c.y), c.entry) << c.x << ", " << c.y;
    TCVBitmap b(2, 2, cv8g);
    b.Fill(160);
    b.SetDitherMethod(cvOrdered);
    ASSERT_TRUE(b.ConvertToPixelFormat(cv1g));
    EXPECT_FALSE(b.GetPixels_cv1g(1, 0));
    EXPECT_TRUE(b.GetPixels_cv1g(0, 1));
}

TEST(OrderedDither, LevelIsStrictlyAboveTheEntry)
{
    // Grey 252 gives level 63: white everywhere but at entry 63 (pixel (7, 0)).
    TCVBitmap b(8, 1, cv24RGB);
    // The three channels are equal, so the channel order of the fill value does not matter and the
    // grey is 252. Its level is 252 shr 2 = 63, the highest an 8-bit grey can reach.
    b.Fill(0xFCFCFC);
    b.SetDitherMethod(cvOrdered);
    ASSERT_TRUE(b.ConvertToPixelFormat(cv1g));
    // 0xFE leaves just the lowest bit clear, which is pixel 7. A comparison that let equal values
    // pass would give 0xFF.
    EXPECT_EQ(b.GetScanLine(0)[0], 0xFE);
}

// ---------------------------------------------------------------------------------------------------------------
// Threshold conversion to cv1g: the grey of the mean colour.

TEST(ThresholdConversion, JudgesEachSourceByTheGreyOfItsMeanColour)
{
    // The mean is taken per channel with the fraction dropped, turned into grey, and each pixel's
    // grey is compared with it. Equality counts as white: for cv8g, (1 + 255 + 128) / 3 is exactly
    // 128 and the pixel 128 is white. For cv32f the levels are not wrapped here, so -25 is black,
    // although the matrix turns the same sample into 231.
    const struct
    {
        TCVPixelFormat from;
        uint8_t bits;
        const char* why;
    } cases[] = {
        {cv8g, 0x60, "mean 128: 1 black, 255 and 128 white"},
        {cv8p, 0x80, "mean (132, 10, 15), grey 36: greys 53 white, 18 black"},
        {cv24RGB, 0x80, "mean (132, 10, 15), grey 36"},
        {cv16g, 0x40, "mean 23483 on the 16-bit scale is level 91: high bytes 18 and 1 black, 255 white"},
        {cv32f, 0x80, "levels 382, -25, 127, mean 161"},
        {cv48RGB, 0x80, "mean (136, 170, 204), grey 165: greys 255 white, 77 black"},
        {cvCMYK, 0x40, "through cv24RGB: mean (227, 50, 89), grey 90: greys 63 black, 117 white"},
    };
    for (const auto& c : cases) {
        const auto source = MakeSource(c.from);
        TCVBitmap target;
        ASSERT_TRUE(target.Allocate(source->GetWidth(), 1, cv1g));
        // No method is set in this test, so it depends on the threshold being the default of a new
        // bitmap. The fatal check stops the case before a different default could produce
        // misleading bits.
        ASSERT_EQ(target.GetDitherMethod(), cvThreshold);
        ASSERT_TRUE(target.CopyAndConvertFormat(*source));
        EXPECT_EQ(RowBytes(target, 1), std::vector<uint8_t>{c.bits}) << FormatName(c.from) << ": " << c.why;
    }
}

TEST(ThresholdConversion, A48BitSourceIsFirstConvertedTo24Bits)
{
    // The threshold differs here from the ordered dither, under which the matrix expects a cv48RGB
    // source to keep its format on the way to cv1g. A caller who still needs the 48-bit pixels has
    // to keep a copy.
    const auto source = MakeSource(cv48RGB);
    TCVBitmap target(2, 1, cv1g);
    ASSERT_TRUE(target.CopyAndConvertFormat(*source));
    EXPECT_EQ(source->GetPixelFormat(), cv24RGB);
}

// ---------------------------------------------------------------------------------------------------------------
// Alpha channel, sizes, the same format, and failures.

using PixelConvert = BitmapTest;

TEST_F(PixelConvert, TheTargetTakesTheSourcesAlphaChannelOnEveryRoute)
{
    // One source for each route to cv8g: cvCMYK goes by way of cv24RGB, cv24RGB goes directly.
    for (TCVPixelFormat from : {cvCMYK, cv24RGB}) {
        const auto source = MakeSource(from);
        // Setting one alpha value gives the picture a channel. The pixel that was not set reads
        // 255, as the check of pixel 0 shows after the hand-over.
        source->SetAlpha(1, 0, 77);
        TCVBitmap target(source->GetWidth(), 1, cv8g);
        target.SetAlpha(0, 0, 5); // its own channel is replaced
        ASSERT_TRUE(target.CopyAndConvertFormat(*source));
        ASSERT_TRUE(target.GetHasAlphaChannel()) << FormatName(from);
        EXPECT_EQ(target.GetAlpha(0, 0), 255);
        EXPECT_EQ(target.GetAlpha(1, 0), 77);
        // The channel is handed over, not copied: the source has none afterwards.
        EXPECT_FALSE(source->GetHasAlphaChannel());
    }
    // A source without a channel leaves the target without one.
    const auto plain = MakeSource(cv8g);
    TCVBitmap target(3, 1, cv24RGB);
    target.SetAlpha(0, 0, 5);
    ASSERT_TRUE(target.CopyAndConvertFormat(*plain));
    EXPECT_FALSE(target.GetHasAlphaChannel());
}

TEST_F(PixelConvert, ConvertingInPlaceKeepsTheAlphaChannel)
{
    // cvCMYK to cv8g passes through cv24RGB, so the channel has to survive the intermediate format
    // as well as the final one.
    const auto picture = MakeSource(cvCMYK);
    picture->SetAlpha(0, 0, 9);
    ASSERT_TRUE(picture->ConvertToPixelFormat(cv8g));
    ASSERT_TRUE(picture->GetHasAlphaChannel());
    EXPECT_EQ(picture->GetAlpha(0, 0), 9);
}

TEST_F(PixelConvert, CopyAndConvertFormatRefusesOtherSizesAndWrappedTargetsAndCopiesNothingBetweenEqualFormats)
{
    const auto source = MakeSource(cv8g);
    source->SetAlpha(0, 0, 1);
    // The source is 3 pixels wide. Refusal, and not cropping or stretching, is the expected answer
    // to a size that differs.
    TCVBitmap wider(4, 1, cv24RGB);
    EXPECT_FALSE(wider.CopyAndConvertFormat(*source));
    TCVBitmap wrapped;
    wrapped.SetLocation(cvTBitmap);
    ASSERT_TRUE(wrapped.Allocate(3, 1, cv24RGB));
    EXPECT_FALSE(wrapped.CopyAndConvertFormat(*source));
    EXPECT_TRUE(source->GetHasAlphaChannel()) << "a refused copy takes nothing";

    TCVBitmap same(3, 1, cv8g);
    // 42 occurs nowhere in the source row (1, 255, 128), so finding it afterwards proves that no
    // pixel was copied. The call still succeeds, and the alpha channel does move over.
    std::memset(same.GetScanLine(0), 42, 3);
    ASSERT_TRUE(same.CopyAndConvertFormat(*source));
    EXPECT_EQ(RowBytes(same, 3), Bytes({42, 42, 42}));
    EXPECT_TRUE(same.GetHasAlphaChannel());
}

TEST_F(PixelConvert, TheSameFormatKeepsThePixels)
{
    const auto picture = MakeSource(cv16g);
    ASSERT_TRUE(picture->ConvertToPixelFormat(cv16g));
    EXPECT_EQ(RowBytes(*picture, 6), Words({0x1234, 0xFFFF, 0x0100}));
}

TEST_F(PixelConvert, APictureWithoutPixelsOnlyTakesTheFormat)
{
    TCVBitmap b;
    // With a width but no height there are no pixels to convert, so the format change just records
    // the new format. Setting the height afterwards completes the size and yields a picture that
    // is no longer empty.
    b.SetWidth(5);
    ASSERT_TRUE(b.SetPixelFormat(cv24RGB));
    EXPECT_EQ(b.GetPixelFormat(), cv24RGB);
    EXPECT_TRUE(b.IsEmpty());
    b.SetHeight(3);
    EXPECT_EQ(b.GetWidth(), 5);
    EXPECT_EQ(b.GetHeight(), 3);
    EXPECT_FALSE(b.IsEmpty());
}

TEST_F(PixelConvert, FailedAllocationLeavesThePictureAsItWasAndReportsIt)
{
    // No fragments within 4 bytes of physical memory and no disk: a memory block within the limit is all there is.
    const struct
    {
        TCVPixelFormat from;
        TCVPixelFormat to;
        // Largest memory block in bytes that may be allocated during the conversion. 0 refuses the
        // target itself. 4 lets the small target through, so the failure comes later, when the
        // source needs its intermediate cv24RGB picture.
        int64_t blockLimit;
        const char* why;
    } cases[] = {
        {cv8g, cv48RGB, 0, "the converted picture cannot be allocated"},
        {cv32RGB, cv8g, 4, "the 4-byte grey row fits, the source's own step to cv24RGB (12 bytes) does not"},
    };
    for (const auto& c : cases) {
        const auto picture = MakeSource(c.from);
        // The picture, its snapshot and its alpha channel are made before the limits go in,
        // because they need allocations of their own.
        const std::vector<uint8_t> before = RowBytes(*picture, static_cast<size_t>(picture->GetRowLen()));
        picture->SetAlpha(1, 0, 3);
        const TCVLocation location = picture->GetLocation();
        qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return qm::TMemoryStatus{4, 4}; });
        qm::SetDiskFreeQuery([](const std::string&) -> std::optional<uint64_t> { return 0; });
        qm::SetPixelBlockLimit(c.blockLimit);
        // Not fatal, so that the limits below are lifted even if this check fails. They are also
        // lifted before the fatal alpha check, whose early return would otherwise leave them in
        // force for later tests.
        EXPECT_FALSE(picture->SetPixelFormat(c.to)) << c.why;
        qm::SetPixelBlockLimit(-1);
        qm::ResetSystemQueries();
        EXPECT_EQ(picture->GetPixelFormat(), c.from) << c.why;
        EXPECT_EQ(picture->GetLocation(), location);
        EXPECT_EQ(picture->GetWidth(), c.from == cv8g ? 3 : 2);
        EXPECT_EQ(RowBytes(*picture, before.size()), before) << c.why;
        ASSERT_TRUE(picture->GetHasAlphaChannel());
        EXPECT_EQ(picture->GetAlpha(1, 0), 3);
    }
}

TEST_F(PixelConvert, ToNoFormatFailsAndKeepsThePicture)
{
    const auto picture = MakeSource(cv24RGB);
    // Asking for cvnull is an error, not a request to clear the picture: the call returns false
    // and both format and pixels stay.
    EXPECT_FALSE(picture->ConvertToPixelFormat(cvnull));
    EXPECT_EQ(picture->GetPixelFormat(), cv24RGB);
    EXPECT_EQ(RowBytes(*picture, 6), Rgb24({{255, 0, 0}, {10, 20, 30}}));
}

TEST_F(PixelConvert, QuantisedTargetsKeepPaletteColoursDistinctAndUseThem)
{
    // Three colours for a palette of two: the quantiser chooses, and every index points into its palette.
    TCVBitmap b(3, 1, cv24RGB);
    // Nine bytes are three pixels of three bytes each. The temporary vector lives until the end of
    // the statement, so its data is valid during the copy.
    std::memcpy(b.GetScanLine(0), Rgb24({{250, 0, 0}, {0, 0, 250}, {245, 5, 0}}).data(), 9);
    // Set before the conversion, because it limits how many palette entries the quantiser may use.
    b.SetPaletteColors(2);
    ASSERT_TRUE(b.ConvertToPixelFormat(cv8p));
    const uint8_t* row = b.GetScanLine(0);
    EXPECT_LT(row[0], 2);
    EXPECT_LT(row[1], 2);
    EXPECT_EQ(row[0], row[2]) << "the two reds share an entry";
    EXPECT_NE(row[0], row[1]);
    // Each index points at an entry of its own colour, not merely at some entry.
    EXPECT_GT(b.GetPalette(row[0]).r, b.GetPalette(row[0]).b);
    EXPECT_GT(b.GetPalette(row[1]).b, b.GetPalette(row[1]).r);
}

TEST_F(PixelConvert, EveryFormatConvertsInEveryStoragePlace)
{
    for (TPlace place : {TPlace::Memory, TPlace::Fragments, TPlace::File}) {
        for (const MatrixCase& c : kMatrix) {
            // Keeps the 18 entries that have cv16g on one side. The other nine formats each appear
            // once as source and once as target, which covers reading and writing them in each
            // place without running the whole matrix three times.
            if (c.from != cv16g && c.to != cv16g)
                continue;
            const auto picture = MakeSource(c.from);
            // The picture is filled first and then moved, so the conversion has to read its rows
            // from the place under test.
            MoveTo(*picture, place);
            picture->SetDitherMethod(cvOrdered);
            ASSERT_TRUE(picture->ConvertToPixelFormat(c.to));
            EXPECT_EQ(RowBytes(*picture, c.row.size()), c.row)
                << PlaceName(place) << " " << FormatName(c.from) << " -> " << FormatName(c.to);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The wrapped place.

TEST_F(PixelConvert, WrappedOneBitBitmapBecomesBlackAndWhite24BitsWhateverItsColours)
{
    // Declared before the TCVBitmap that wraps it, so it is destroyed after the wrapper.
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf1bit);
    classBitmap.SetSize(3, 1);
    const TRGBQuad colours[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}}; // red and green
    classBitmap.SetColorTable(0, 2, colours);
    // The same bits as the cv1g source: set, clear, set. Going by the colour table, the pixels
    // would be green, red, green, but the expected row is white, black, white.
    classBitmap.ScanLine(0)[0] = 0xA0;
    TCVBitmap b;
    b.EncapsulateTBitmap(&classBitmap, false);
    ASSERT_TRUE(b.SetPixelFormat(cv24RGB));
    // Converting through the wrapper changes the wrapped bitmap itself, so its owner sees the new
    // format too.
    EXPECT_EQ(classBitmap.GetPixelFormat(), pf24bit);
    EXPECT_EQ(RowBytes(b, 9), Rgb24({kWhite, kBlack, kWhite}));
}

TEST_F(PixelConvert, Wrapped24BitBitmapDithersWithTheAlmostWhiteRuleOrThresholds)
{
    // One row of eight pixels, black but pixel 7, which meets the ordered-dither entry 63.
    const struct
    {
        // Both methods are needed because grey 250 separates them: the ordered dither leaves it
        // black at entry 63, while the threshold makes it white.
        TCVDitherMethod method;
        uint8_t value;
        uint8_t bits;
    } cases[] = {
        {cvOrdered, 251, 0x01},   // all three channels above 250: always white
        {cvOrdered, 250, 0x00},   // grey 250, level 62: black at entry 63
        {cvThreshold, 250, 0x01}, // the mean grey is 31
    };
    for (const auto& c : cases) {
        TBitmap classBitmap;
        classBitmap.SetPixelFormat(pf24bit);
        classBitmap.SetSize(8, 1);
        std::memset(classBitmap.ScanLine(0), 0, 24);
        // Pixel 7 starts at byte 21. The three equal channels make the grey equal to the value,
        // with no weighting or rounding involved.
        std::memset(classBitmap.ScanLine(0) + 7 * 3, c.value, 3);
        TCVBitmap b;
        b.EncapsulateTBitmap(&classBitmap, false);
        b.SetDitherMethod(c.method);
        ASSERT_TRUE(b.SetPixelFormat(cv1g));
        EXPECT_EQ(classBitmap.GetPixelFormat(), pf1bit);
        // Both values are widened to int for the message, since a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(b.GetScanLine(0)[0], c.bits) << int{c.method} << " " << int{c.value};
    }
    // The matrix's own dither has no almost-white rule: 251 gives level 62, black at entry 63.
    TCVBitmap own(8, 1, cv24RGB);
    std::memset(own.GetScanLine(0), 0, 24);
    std::memset(own.GetScanLine(0) + 7 * 3, 251, 3);
    own.SetDitherMethod(cvOrdered);
    ASSERT_TRUE(own.ConvertToPixelFormat(cv1g));
    EXPECT_EQ(own.GetScanLine(0)[0], 0x00);
}

TEST_F(PixelConvert, Wrapped24BitBitmapBecomesGreyAndEmptyBitmapsTakeTheDepth)
{
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf24bit);
    classBitmap.SetSize(2, 1);
    std::memcpy(classBitmap.ScanLine(0), Rgb24({{255, 0, 0}, {10, 20, 30}}).data(), 6);
    TCVBitmap b;
    b.EncapsulateTBitmap(&classBitmap, false);
    ASSERT_TRUE(b.SetPixelFormat(cv8g));
    // The grey values match the matrix entry for cv24RGB to cv8g, so the wrapped path has to use
    // the same weights and rounding.
    EXPECT_EQ(classBitmap.GetPixelFormat(), pf8bit);
    EXPECT_EQ(RowBytes(b, 2), Bytes({53, 18}));

    TBitmap empty;
    TCVBitmap e;
    e.EncapsulateTBitmap(&empty, false);
    // Without any size there is nothing to convert, yet the call succeeds and the wrapped bitmap
    // takes the new depth.
    EXPECT_TRUE(e.ConvertToPixelFormat(cv1g));
    EXPECT_EQ(empty.GetPixelFormat(), pf1bit);
    EXPECT_FALSE(e.ConvertToPixelFormat(cv16g)) << "a class-library bitmap has no 16-bit grey";
}

} // namespace qm::test
