// The colour stages of the camera RAW reader on small working pictures made here: white balance in each mode,
// bilinear interpolation of 3- and 4-colour patterns, the conversion to RGB with its brightness channel, the
// output's white point, curve and repetition, and the upright turn of 45-degree pictures. Each is checked against
// the arithmetic written out directly, or against values worked by hand.
#include "codecs/camera_raw/camera_raw_colour.h"

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "core/bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace qm::test::camera_raw_colour_test {
namespace {

using namespace qm::camera_raw;

// A working picture of Height x Width pixels with a filter pattern.
std::unique_ptr<TCVRawState> Picture(int32_t Width, int32_t Height, uint32_t Pattern, int32_t Colors)
{
    auto state = MakeRawState();
    state->Width = Width;
    state->Height = Height;
    state->FilterPattern = Pattern;
    state->Colors = Colors;
    state->Image.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4, 0);
    return state;
}

uint16_t& At(TCVRawState& S, int32_t Row, int32_t Col, int32_t C)
{
    return S.Image[(static_cast<size_t>(Row) * static_cast<size_t>(S.Width) + static_cast<size_t>(Col)) * 4 +
                   static_cast<size_t>(C)];
}

// Puts Value at (Row, Col) in the channel of its filter colour.
void Put(TCVRawState& S, int32_t Row, int32_t Col, uint16_t Value)
{
    At(S, Row, Col, FilterColor(S, Row, Col)) = Value;
}

// A Bayer picture (red, green / green, blue) of 4 x 4 with black level 10 and white level 1010: red samples less
// the black level have the mean 150 (one below black counts as 0), green 300, and blue 50 (its saturated and
// zero samples are left out).
std::unique_ptr<TCVRawState> BalanceFixture()
{
    auto s = Picture(4, 4, 0x94949494, 3);
    s->BlackLevel = 10;
    s->WhiteLevel = 1010;
    const uint16_t red[4] = {110, 210, 5, 310};
    const uint16_t blue[4] = {60, 60, 1005, 0};
    for (int32_t i = 0; i < 4; ++i) {
        Put(*s, (i / 2) * 2, (i % 2) * 2, red[i]);
        Put(*s, (i / 2) * 2 + 1, (i % 2) * 2 + 1, blue[i]);
        Put(*s, (i / 2) * 2, (i % 2) * 2 + 1, 310);
        Put(*s, (i / 2) * 2 + 1, (i % 2) * 2, 310);
    }
    return s;
}

TEST(CameraRawColour, WhiteBalanceInEveryModeScalesTheSamplesByItsMultipliers)
{
    struct TCase
    {
        const char* Name;
        bool Auto, Camera, Matrix;
        float CameraRed, CameraBlue;
        uint16_t WhiteRed, WhiteGreen, WhiteBlue; // the camera's white samples, black level included
        std::array<float, 4> Expected;            // before the manual factors, which apply without a matrix
    };
    const TCase cases[] = {
        {"automatic", true, false, false, 0, 0, 0, 0, 0, {2, 1, 6, 1}},
        {"camera falling back to automatic", false, true, false, -1, 0, 0, 0, 0, {2, 1, 6, 1}},
        {"camera white samples", false, true, false, 1.5f, 2.5f, 110, 210, 60, {2, 1, 4, 1}},
        {"camera stated red and blue", false, true, false, 1.5f, 2.5f, 10, 10, 10, {1.5f, 1, 2.5f, 1}},
        {"camera without a balance", false, true, false, 0, 0, 0, 0, 0, {1.25f, 1, 1.5f, 1}},
        {"none", false, false, false, 0, 0, 0, 0, 0, {1.25f, 1, 1.5f, 1}},
        {"none, with a matrix", false, false, true, 0, 0, 0, 0, 0, {1.25f, 1, 1.5f, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = BalanceFixture();
        const std::vector<uint16_t> before = s->Image;
        s->UseAutoWB = c.Auto;
        s->UseCameraWB = c.Camera;
        s->UseMatrix = c.Matrix;
        s->CameraRed = c.CameraRed;
        s->CameraBlue = c.CameraBlue;
        s->Multipliers = {1.25f, 1, 1.5f, 1}; // as identification may set them
        s->RedScale = 2;
        s->BlueScale = 0.5f;
        for (int32_t row = 0; row < 8; ++row)
            for (int32_t col = 0; col < 8; ++col) {
                const int32_t color = FilterColor(*s, row, col);
                s->WhiteSamples[row][col] = color == 0 ? c.WhiteRed : color == 2 ? c.WhiteBlue : c.WhiteGreen;
            }
        apply_white_balance(*s);
        EXPECT_EQ(s->WhiteLevel, 1000);
        std::array<float, 4> expected = c.Expected;
        if (!c.Matrix) {
            expected[0] *= 2;
            expected[2] *= 0.5f;
        }
        for (size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(s->Multipliers[k], expected[k]) << k;
        for (size_t i = 0; i < before.size(); ++i) {
            const int32_t channel = static_cast<int32_t>(i % 4);
            const double scaled = std::trunc((before[i] - 10) * static_cast<double>(s->Multipliers[channel]));
            const uint16_t want = before[i] == 0 ? 0 : static_cast<uint16_t>(std::clamp(scaled, 0.0, 1000.0));
            EXPECT_EQ(s->Image[i], want) << i;
        }
    }
}

TEST(CameraRawColour, AutomaticBalanceKeepsTheMultiplierOfAChannelWithoutUsableSamples)
{
    for (const uint16_t blue : {uint16_t{0}, uint16_t{1000}, uint16_t{10}}) {
        SCOPED_TRACE(blue); // all missing, all saturated, all at the black level (mean 0)
        auto s = BalanceFixture();
        for (int32_t i = 0; i < 4; ++i)
            Put(*s, (i / 2) * 2 + 1, (i % 2) * 2 + 1, blue);
        s->UseAutoWB = 1;
        apply_white_balance(*s);
        EXPECT_FLOAT_EQ(s->Multipliers[0], 2);
        EXPECT_FLOAT_EQ(s->Multipliers[1], 1);
        EXPECT_FLOAT_EQ(s->Multipliers[2], 1);
    }
}

// The mean of colour Color over the eight neighbours of (Row, Col), edge neighbours weighing twice the corners;
// a colour no neighbour has stays as it was.
uint16_t NeighbourMean(TCVRawState& S, const std::vector<uint16_t>& Before, int32_t Row, int32_t Col, int32_t Color)
{
    uint32_t sum = 0, weight = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if ((dy == 0 && dx == 0) || FilterColor(S, Row + dy, Col + dx) != Color)
                continue;
            const uint32_t w = dy == 0 || dx == 0 ? 2 : 1;
            const size_t at = (static_cast<size_t>(Row + dy) * static_cast<size_t>(S.Width) + (Col + dx)) * 4;
            sum += Before[at + static_cast<size_t>(Color)] * w;
            weight += w;
        }
    const size_t own = (static_cast<size_t>(Row) * static_cast<size_t>(S.Width) + Col) * 4;
    return weight == 0 ? Before[own + static_cast<size_t>(Color)] : static_cast<uint16_t>(sum / weight);
}

TEST(CameraRawColour, BilinearInterpolationFillsEachMissingColourFromItsNeighbours)
{
    struct TCase
    {
        uint32_t Pattern;
        int32_t Colors;
    };
    // Bayer, its four-colour form, and the complementary patterns of four-colour sensors (repeating every 2, 4
    // and 8 rows).
    for (const TCase c : {TCase{0x94949494, 3}, TCase{0x61616161, 3}, TCase{0x16161616, 4}, TCase{0xB4B4B4B4, 4},
                          TCase{0xE1E4E1E4, 4}, TCase{0x1E4E1E4E, 4}}) {
        SCOPED_TRACE(c.Pattern);
        auto s = Picture(7, 11, c.Pattern, c.Colors);
        uint32_t seed = c.Pattern;
        for (int32_t row = 0; row < s->Height; ++row)
            for (int32_t col = 0; col < s->Width; ++col) {
                seed = seed * 1103515245u + 12345u;
                Put(*s, row, col, static_cast<uint16_t>(1 + (seed >> 16) % 16000));
            }
        const std::vector<uint16_t> before = s->Image;
        bilinear_interpolate(*s);
        for (int32_t row = 0; row < s->Height; ++row)
            for (int32_t col = 0; col < s->Width; ++col) {
                const bool border = row == 0 || col == 0 || row == s->Height - 1 || col == s->Width - 1;
                const int32_t own = FilterColor(*s, row, col);
                for (int32_t k = 0; k < 4; ++k) {
                    const size_t at =
                        (static_cast<size_t>(row) * 7 + static_cast<size_t>(col)) * 4 + static_cast<size_t>(k);
                    const uint16_t want =
                        border || k == own || k >= c.Colors ? before[at] : NeighbourMean(*s, before, row, col, k);
                    ASSERT_EQ(s->Image[at], want) << row << "," << col << " channel " << k;
                }
            }
    }
}

TEST(CameraRawColour, ConversionToRGBWithinTheTrimmedPictureFillsBrightnessAndHistogram)
{
    struct TCase
    {
        const char* Name;
        int32_t Colors;
        bool Matrix;
        std::array<uint16_t, 4> In;
        std::array<uint16_t, 3> Out;
    };
    const TCase cases[] = {
        // Red 100 + 0.5 x 200 - 1 x 300 is below 0; blue 2 x 300 + 50 is above the white level 600.
        {"matrix", 4, true, {100, 200, 300, 400}, {0, 175, 600}},
        {"four colours, two greens", 4, false, {100, 200, 300, 400}, {100, 300, 300}},
        {"one colour", 1, false, {700, 0, 0, 0}, {600, 600, 600}},
        {"three colours as they are", 3, false, {100, 700, 300, 9}, {100, 700, 300}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = Picture(3, 3, 0, c.Colors);
        s->WhiteLevel = 600;
        s->Trim = 1;
        s->Histogram[5] = 7; // left from before: the stage starts a new count
        if (c.Matrix) {
            s->UseMatrix = 1;
            s->Matrix = {{{1, 0.5f, -1, 0}, {0, 0.25f, 0.25f, 0.125f}, {0, 0, 2, 0.125f}}};
        }
        for (auto& sample : s->Image)
            sample = 1;
        for (int32_t k = 0; k < 4; ++k)
            At(*s, 1, 1, k) = c.In[static_cast<size_t>(k)];
        to_rgb_with_matrix(*s);
        double squares = 0;
        for (const uint16_t v : c.Out)
            squares += static_cast<double>(v) * v;
        const double length = std::sqrt(squares);
        const uint16_t brightness = static_cast<uint16_t>(length / 2);
        EXPECT_EQ((std::array<uint16_t, 4>{At(*s, 1, 1, 0), At(*s, 1, 1, 1), At(*s, 1, 1, 2), At(*s, 1, 1, 3)}),
                  (std::array<uint16_t, 4>{c.Out[0], c.Out[1], c.Out[2], brightness}));
        // The border is outside the trimmed picture: untouched and uncounted.
        EXPECT_EQ(At(*s, 0, 0, 3), 1);
        EXPECT_EQ(At(*s, 2, 1, 0), 1);
        int32_t counted = 0;
        for (const int32_t n : s->Histogram)
            counted += n;
        EXPECT_EQ(counted, 1);
        EXPECT_EQ(s->Histogram[static_cast<size_t>(brightness >> 3)], 1);
    }
}

// A picture of 10 x 10 grey pixels whose brightness is Level, with Bright pixels of brightness Highlight.
std::unique_ptr<TCVRawState> OutputFixture(uint16_t Level, int32_t Bright, uint16_t Highlight)
{
    auto s = Picture(10, 10, 0, 3);
    s->WhiteLevel = 65535;
    for (int32_t i = 0; i < 100; ++i) {
        const uint16_t b = i < Bright ? Highlight : Level;
        const uint16_t v = static_cast<uint16_t>(std::lround(b * 2 / std::sqrt(3.0)));
        for (int32_t c = 0; c < 3; ++c)
            At(*s, i / 10, i % 10, c) = static_cast<uint16_t>(v + c * 7); // channels a little apart
    }
    to_rgb_with_matrix(*s);
    return s;
}

TEST(CameraRawColour, TheWhitePointLeavesOnePercentOfThePixelsAboveIt)
{
    struct TCase
    {
        const char* Make;
        int32_t Bright;
        uint16_t Highlight;
        int32_t WhiteBin; // the bin whose level becomes full scale
    };
    // One pixel of a hundred may lie above the white point, half a pixel for Fuji (so none).
    for (const TCase c : {TCase{"Canon", 1, 1600, 100}, TCase{"FUJIFILM", 1, 1600, 200}, TCase{"Canon", 2, 1600, 200},
                          TCase{"Canon", 0, 0, 0}}) {
        SCOPED_TRACE(std::string(c.Make) + " " + std::to_string(c.Bright));
        auto s = OutputFixture(c.WhiteBin == 0 ? 0 : 800, c.Bright, c.Highlight);
        SetText(s->Make, c.Make);
        s->Gamma = 1;
        s->Bright = 1;
        const auto curve = std::make_unique<std::array<double, kCurveEntries>>();
        const std::vector<uint16_t> before = s->Image;
        TCVBitmap bitmap;
        write_ppm(*s, bitmap, *curve);
        // With gamma 1 and brightness 1 the curve is flat: every sample is scaled by 442 / white point.
        const double white = std::max(c.WhiteBin * 16, 1);
        EXPECT_DOUBLE_EQ((*curve)[0], 0);
        EXPECT_DOUBLE_EQ((*curve)[1], 442 / white);
        EXPECT_DOUBLE_EQ((*curve)[65535], 442 / white);
        for (int32_t i = 0; i < 100; ++i) {
            const TRGB p = bitmap.GetPixels_cv24RGB(i % 10, i / 10);
            const uint16_t* in = &before[static_cast<size_t>(i) * 4];
            const auto out = [&](int32_t C) {
                return static_cast<uint8_t>(std::min(255.0, std::trunc(in[C] * (in[3] == 0 ? 0 : 442 / white))));
            };
            ASSERT_TRUE(p.r == out(0) && p.g == out(1) && p.b == out(2)) << i;
        }
        EXPECT_TRUE(s->Image.empty());
    }
}

TEST(CameraRawColour, OutputsFollowTheGammaCurveAndRepeatPixelsByXMagAndYMag)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        auto s = Picture(4, 3, 0, 3);
        s->WhiteLevel = 65535;
        s->Trim = 1;
        s->XMag = 2;
        s->YMag = 3;
        s->Gamma = 0.6f;
        s->Bright = 1.5f;
        uint32_t seed = 7;
        for (auto& v : s->Image) {
            seed = seed * 1103515245u + 12345u;
            v = static_cast<uint16_t>((seed >> 16) % 4000);
        }
        to_rgb_with_matrix(*s);
        const std::vector<uint16_t> before = s->Image;
        // Two pixels inside the trim: each bin holding one, so the white point is the brighter one's bin x 16.
        const int32_t white = std::max(before[(4 + 1) * 4 + 3], before[(4 + 2) * 4 + 3]) / 8 * 16;
        const auto curve = std::make_unique<std::array<double, kCurveEntries>>();
        TCVBitmap bitmap;
        wide ? write_ppm16(*s, bitmap, *curve) : write_ppm(*s, bitmap, *curve);
        ASSERT_EQ(bitmap.GetPixelFormat(), wide ? cv48RGB : cv24RGB);
        ASSERT_EQ(bitmap.GetWidth(), 2 * 2);
        ASSERT_EQ(bitmap.GetHeight(), 1 * 3);
        const double limit = wide ? 65535 : 255;
        for (int32_t x = 0; x < 4; ++x)
            for (int32_t y = 0; y < 3; ++y) {
                const uint16_t* in = &before[static_cast<size_t>(4 + 1 + x / 2) * 4];
                const double factor =
                    std::pow(2.0 * in[3] / white, static_cast<double>(0.6f) - 1) * 1.5 * 442 / white * (limit / 255);
                const auto want = [&](int32_t C) { return std::min(limit, std::trunc(in[C] * factor)); };
                if (wide) {
                    const TRGB48 p = reinterpret_cast<TRGB48*>(bitmap.GetScanLine(y))[x];
                    EXPECT_EQ(p.r, want(0));
                    EXPECT_EQ(p.g, want(1));
                    EXPECT_EQ(p.b, want(2));
                } else {
                    const TRGB p = bitmap.GetPixels_cv24RGB(x, y);
                    EXPECT_EQ(p.r, want(0));
                    EXPECT_EQ(p.g, want(1));
                    EXPECT_EQ(p.b, want(2));
                }
            }
    }
}

TEST(CameraRawColour, UnusableParametersGiveBlackSamplesInsteadOfWrappedOnes)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    enum class TOutput
    {
        None,
        Narrow,
        Wide
    };
    struct TCase
    {
        const char* Name;
        float RedScale, Bright;
        bool Matrix;
        TOutput Output;
        std::array<uint16_t, 3> Expected; // the middle pixel after balance and RGB, or in the output
    };
    // Grey 400 everywhere: brightness 346 in every pixel makes the white point 43 x 16 = 688, so with gamma 1 the
    // curve is Bright x 442 / 688 (x 257 for 48 bits). A negative curve would wrap when cast, not give 0.
    const TCase cases[] = {
        {"NaN red scale in the balance", kNaN, 1, false, TOutput::None, {0, 400, 400}},
        {"NaN red scale in the matrix", kNaN, 1, true, TOutput::None, {0, 400, 400}},
        {"usable brightness, 24 bits", 1, 0.5f, false, TOutput::Narrow, {128, 128, 128}},
        {"usable brightness, 48 bits", 1, 0.5f, false, TOutput::Wide, {33021, 33021, 33021}},
        {"negative brightness, 24 bits", 1, -0.25f, false, TOutput::Narrow, {0, 0, 0}},
        {"negative brightness, 48 bits", 1, -0.25f, false, TOutput::Wide, {0, 0, 0}},
        {"NaN brightness", 1, kNaN, false, TOutput::Narrow, {0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = Picture(3, 3, 0, 3);
        std::fill(s->Image.begin(), s->Image.end(), uint16_t{400});
        s->WhiteLevel = 1000;
        s->Multipliers = {1, 1, 1, 1};
        s->RedScale = c.RedScale;
        s->Bright = c.Bright;
        s->Gamma = 1;
        s->UseMatrix = c.Matrix;
        // Identification scales the matrix's red row by the red scale.
        s->Matrix = {{{c.RedScale, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
        apply_white_balance(*s);
        to_rgb_with_matrix(*s);
        std::array<uint16_t, 3> got{};
        TCVBitmap bitmap;
        const auto curve = std::make_unique<std::array<double, kCurveEntries>>();
        if (c.Output == TOutput::None) {
            got = {At(*s, 1, 1, 0), At(*s, 1, 1, 1), At(*s, 1, 1, 2)};
        } else if (c.Output == TOutput::Wide) {
            write_ppm16(*s, bitmap, *curve);
            const TRGB48 p = reinterpret_cast<const TRGB48*>(bitmap.GetScanLine(1))[1];
            got = {p.r, p.g, p.b};
        } else {
            write_ppm(*s, bitmap, *curve);
            const TRGB p = bitmap.GetPixels_cv24RGB(1, 1);
            got = {p.r, p.g, p.b};
        }
        EXPECT_EQ(got, c.Expected);
    }
}

// A picture on a 45-degree grid: the sensor's pixels fill a diamond whose corners touch the picture's edges, the
// rest is black. Pixel (j, k) of the diamond has red j + 1, green k + 1, blue 9.
constexpr int32_t kDiamond = 16;

bool InDiamond(int32_t J, int32_t K)
{
    const double half = kDiamond / 2;
    return J >= 0 && K >= 0 && J < kDiamond && K < kDiamond &&
           std::abs(J - half + 0.5) + std::abs(K - half + 0.5) <= half;
}

template <typename TPixel>
void PaintDiamond(TCVBitmap& Bitmap, TCVPixelFormat Format)
{
    ASSERT_TRUE(Bitmap.Allocate(kDiamond, kDiamond, Format));
    for (int32_t j = 0; j < kDiamond; ++j) {
        auto* row = reinterpret_cast<TPixel*>(Bitmap.GetScanLine(j));
        for (int32_t k = 0; k < kDiamond; ++k) {
            row[k] = TPixel{};
            if (InDiamond(j, k)) {
                row[k].r = static_cast<decltype(row[k].r)>(j + 1);
                row[k].g = static_cast<decltype(row[k].g)>(k + 1);
                row[k].b = 9;
            }
        }
    }
}

template <typename TPixel>
void CheckUnrotated(TCVPixelFormat Format)
{
    TCVBitmap bitmap;
    PaintDiamond<TPixel>(bitmap, Format);
    // The first row lights columns 7 and 8: 7 black pixels lead, and b is 1 + the index of the last lit one.
    const int32_t lead = 7, b = 9, count = b - 1, span = 2 * kDiamond - 2 * lead;
    unrotate_diagonal(bitmap);
    ASSERT_EQ(bitmap.GetPixelFormat(), Format);
    ASSERT_EQ(bitmap.GetWidth(), 2 * count); // twice the index of the last lit pixel of the first row
    ASSERT_EQ(bitmap.GetHeight(), span - 4);
    const auto pixel = [&](int32_t Row, int32_t Col) {
        return reinterpret_cast<const TPixel*>(bitmap.GetScanLine(Row))[Col];
    };
    int32_t copies = 0;
    for (int32_t row = 0; row < span - 4; ++row) {
        EXPECT_EQ(pixel(row, 0).b, 0) << row; // pixel 0 of every row stays black
        for (int32_t m = 1; m < 2 * count; ++m) {
            const int32_t k = row + 1;
            if (row == span - 5) {
                EXPECT_EQ(pixel(row, m).b, 0) << m; // the last row is not built
                continue;
            }
            if ((k + m) % 2 != 0)
                continue;
            // The source of a copied pixel: on diagonal j + k' = k + b - 6, across it (k' + count - j - 1) / 2 =
            // m / 2, with k' - j of the diagonal's parity.
            const int32_t sum = k + b - 6;
            int32_t diff = 2 * (m / 2) - count + 1;
            if (((sum + diff) & 1) != 0)
                ++diff;
            const int32_t j = (sum - diff) / 2, kk = (sum + diff) / 2;
            const TPixel p = pixel(row, m);
            if (!InDiamond(j, kk)) {
                EXPECT_EQ(p.b, 0) << row << "," << m;
                continue;
            }
            EXPECT_TRUE(p.r == j + 1 && p.g == kk + 1 && p.b == 9) << row << "," << m;
            ++copies;
        }
    }
    EXPECT_GT(copies, 20);
    // A pixel between copies is the mean of the four copies around it: above, below and on either side.
    int32_t means = 0;
    for (int32_t k = 2; k < span - 5; ++k)
        for (int32_t m = 1; m < 2 * count - 1; ++m) {
            if ((k + m) % 2 == 0)
                continue;
            const TPixel mid = pixel(k - 1, m);
            const TPixel around[4] = {pixel(k - 2, m), pixel(k, m), pixel(k - 1, m - 1), pixel(k - 1, m + 1)};
            if (std::any_of(std::begin(around), std::end(around), [](const TPixel& p) { return p.b != 9; }))
                continue;
            int32_t r = 0, g = 0;
            for (const TPixel& p : around) {
                r += p.r;
                g += p.g;
            }
            EXPECT_TRUE(mid.r == r / 4 && mid.g == g / 4 && mid.b == 9) << k << "," << m;
            ++means;
        }
    EXPECT_GT(means, 10);
}

TEST(CameraRawColour, UnrotateTurnsADiamondUprightInBothDepths)
{
    CheckUnrotated<TRGB>(cv24RGB);
    CheckUnrotated<TRGB48>(cv48RGB);
}

} // namespace
} // namespace qm::test::camera_raw_colour_test
