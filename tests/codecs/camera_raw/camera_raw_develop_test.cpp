// Whole loads of synthetic camera RAW files through the reader: a file of each loader family becomes a picture of
// the identified size less the trimmed border, in 24 or 48 bits; a grey card comes out grey after the automatic
// balance; the colours follow the embedded thumbnail when asked; and scenes of known colours develop to the values
// worked from the formulas of balance, interpolation, matrix and curve.
#include "codecs/camera_raw/camera_raw.h"

#include "camera_raw_builder.h"
#include "camera_raw_encoders.h"
#include "camera_raw_identify.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "processing/tone/colour_balance.h"
#include "support/byte_fixtures.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qm::test::camera_raw_develop_test {
namespace {

using namespace qm::test::camera_raw;

struct TDeveloped
{
    TCVBitmap Picture;
    TIOParamsVals Params{nullptr};
    bool Aborted = false;
};

void Develop(const TBytes& File, TDeveloped& Out, const std::function<void(TIOParamsVals&)>& Options = {})
{
    TCVMemStream stream(File.data(), static_cast<int32_t>(File.size()));
    if (Options)
        Options(Out.Params);
    std::atomic<bool> aborted{false};
    TProgressRec progress;
    progress.AbortFlag = &aborted;
    CVReadCameraRAWStream(&stream, Out.Picture, Out.Params, progress, false);
    Out.Aborted = aborted;
}

// A Canon CRW of a camera no table row names, its compressed samples made by Sample(row, col, colour) at the
// colour the identified filter pattern gives each stored position.
TBytes CanonCRW(int32_t Width, int32_t Height, const std::function<uint16_t(int32_t, int32_t, int32_t)>& Sample)
{
    constexpr const char* kModel = "Canon PowerShot Test";
    std::vector<uint16_t> samples(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
    const TIdentified id = Identify(MakeCompressedCRW(kModel, samples, Width, Height, 0, true));
    const qm::camera_raw::TCVRawState& s = *id.State;
    for (int32_t r = 0; r < Height; ++r)
        for (int32_t c = 0; c < Width; ++c) {
            const int32_t row = r - s.TopMargin, col = c - s.LeftMargin;
            const int32_t colour = static_cast<int32_t>((s.FilterPattern >> (2 * (((row * 2) & 14) + (col & 1)))) & 3);
            samples[static_cast<size_t>(r) * static_cast<size_t>(Width) + static_cast<size_t>(c)] =
                Sample(row, col, colour);
        }
    return MakeCompressedCRW(kModel, samples, Width, Height, 0, true);
}

// A three-layer file whose layers rise along each row.
TBytes FoveonX3F(int32_t Width, int32_t Height)
{
    std::vector<uint8_t> indices(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3);
    for (size_t i = 0; i < indices.size(); ++i) {
        const size_t col = (i / 3) % static_cast<size_t>(Width);
        indices[i] = col == 0 ? 13 : static_cast<uint8_t>(1 + 2 * (i % 3)); // 500, then +1, +2 or +5 a column
    }
    return MakeFoveonX3F("SD9", indices, Width, Height);
}

// A headerless DC20 file at its larger size: a 513-byte header, then 242 rows of 512 8-bit samples, 501 shown.
// Scene gives the light at each position, whatever its filter.
constexpr int32_t kDC20Width = 501, kDC20Height = 242;

TBytes DC20File(const std::function<uint8_t(int32_t, int32_t)>& Scene)
{
    TBytes file(513, 0);
    for (int32_t r = 0; r < kDC20Height; ++r)
        for (int32_t c = 0; c < 512; ++c)
            file.push_back(Scene(r, c));
    file.resize(124928, 0);
    return file;
}

// A Kodak TIFF of a model the table does not name, its 8-bit samples after the directories: the loader comes from
// the compression.
TBytes KodakTIFF(int32_t Width, int32_t Height)
{
    TBytes file = MakeCameraTIFF({"Kodak", "DCS Q", static_cast<uint32_t>(Width), static_cast<uint32_t>(Height), 1,
                                  static_cast<size_t>(Width) * static_cast<size_t>(Height)});
    for (int32_t r = 0; r < Height; ++r)
        for (int32_t c = 0; c < Width; ++c)
            file[kTiffCameraData + static_cast<size_t>(r * Width + c)] =
                static_cast<uint8_t>(20 + (r * 5 + c * 3) % 200);
    return file;
}

// Soft shapes over a gradient, so that blocks of the picture differ in brightness.
uint8_t Scene(int32_t R, int32_t C)
{
    const double x = C / 500.0, y = R / 240.0;
    const double shade = 0.15 + 0.35 * x + 0.2 * y + 0.25 * std::sin(6 * x) * std::cos(5 * y);
    return static_cast<uint8_t>(std::clamp(shade, 0.0, 1.0) * 230);
}

TEST(CameraRawDevelop, EachLoaderFamilyLoadsAsAPictureOfTheIdentifiedSize)
{
    struct TCase
    {
        const char* Name;
        TBytes File;
        int32_t Border; // what the interpolation trims: none for the three-layer sensor, which has no filter
    };
    const TCase cases[] = {
        {"compressed CRW",
         CanonCRW(48, 16, [](int32_t r, int32_t c, int32_t) { return uint16_t(200 + r * 40 + c * 9); }), 1},
        {"three-layer X3F", FoveonX3F(12, 9), 0},
        {"headerless 8-bit", DC20File(Scene), 1},
        {"Kodak 8-bit TIFF", KodakTIFF(40, 30), 1},
    };
    for (const TCase& c : cases)
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (wide ? " 48-bit" : " 24-bit"));
            TDeveloped d;
            Develop(c.File, d, [&](TIOParamsVals& P) { P.IsNativePixelFormat = wide; });
            ASSERT_FALSE(d.Aborted);
            // Params hold the identified size less 2.
            EXPECT_EQ(d.Picture.GetWidth(), d.Params.Width + 2 - 2 * c.Border);
            EXPECT_EQ(d.Picture.GetHeight(), d.Params.Height + 2 - 2 * c.Border);
            EXPECT_EQ(d.Picture.GetPixelFormat(), wide ? cv48RGB : cv24RGB);
            EXPECT_EQ(d.Params.BitsPerSample, wide ? 16 : 8);
            // A developed picture spans the range: its brightest sample is near full scale.
            uint32_t brightest = 0;
            for (int32_t y = 0; y < d.Picture.GetHeight(); ++y)
                for (int32_t x = 0; x < d.Picture.GetWidth(); ++x) {
                    if (wide) {
                        const TRGB48 p = reinterpret_cast<TRGB48*>(d.Picture.GetScanLine(y))[x];
                        brightest = std::max({brightest, uint32_t{p.r} >> 8, uint32_t{p.g} >> 8, uint32_t{p.b} >> 8});
                    } else {
                        const TRGB p = d.Picture.GetPixels_cv24RGB(x, y);
                        brightest = std::max({brightest, uint32_t{p.r}, uint32_t{p.g}, uint32_t{p.b}});
                    }
                }
            EXPECT_GT(brightest, 200u);
        }
}

TEST(CameraRawDevelop, ASensorWithNothingInsideTheTrimmedBorderFailsThroughTheAbortFlag)
{
    for (const int32_t width : {1, 2}) {
        SCOPED_TRACE(width);
        TDeveloped d;
        ASSERT_TRUE(d.Picture.Allocate(3, 3, cv24RGB)); // what the caller had
        Develop(KodakTIFF(width, 30), d);
        EXPECT_EQ(d.Params.Width, width - 2); // identified and decoded, then nothing to show
        EXPECT_TRUE(d.Aborted);
        EXPECT_EQ(d.Picture.GetWidth(), 3);
    }
}

TEST(CameraRawDevelop, QuickInterpolationOffGivesTheSamePicture)
{
    const TBytes file = DC20File(Scene);
    TDeveloped quick, slow;
    Develop(file, quick, [](TIOParamsVals& P) { P.RAW_QuickInterpolate = true; });
    Develop(file, slow, [](TIOParamsVals& P) { P.RAW_QuickInterpolate = false; });
    ASSERT_EQ(quick.Picture.GetWidth(), slow.Picture.GetWidth());
    ASSERT_EQ(quick.Picture.GetHeight(), slow.Picture.GetHeight());
    for (int32_t y = 0; y < quick.Picture.GetHeight(); ++y)
        ASSERT_EQ(std::memcmp(quick.Picture.GetScanLine(y), slow.Picture.GetScanLine(y),
                              static_cast<size_t>(quick.Picture.GetWidth()) * 3),
                  0)
            << y;
}

TEST(CameraRawDevelop, ANeutralGreyCardComesOutGreyAfterTheAutomaticBalance)
{
    // The sensor sees grey at half the strength in red and 0.7 of it in blue; a white strip on the right sets the
    // white point, so the grey lands mid-scale.
    constexpr int32_t kWidth = 48, kHeight = 24, kStrip = 42;
    const TBytes file = CanonCRW(kWidth, kHeight, [](int32_t, int32_t c, int32_t colour) {
        const double response = colour == 0 ? 0.5 : colour == 2 ? 0.7 : 1.0;
        return static_cast<uint16_t>(std::lround((c >= kStrip ? 3600 : 1800) * response));
    });
    TDeveloped d;
    Develop(file, d, [](TIOParamsVals& P) { P.RAW_UseAutoWB = true; });
    ASSERT_FALSE(d.Aborted);
    int32_t checked = 0;
    for (int32_t y = 0; y < d.Picture.GetHeight(); ++y)
        for (int32_t x = 0; x < kStrip - 4; ++x) {
            const TRGB p = d.Picture.GetPixels_cv24RGB(x, y);
            ASSERT_LE(std::abs(p.r - p.g), 1) << x << "," << y;
            ASSERT_LE(std::abs(p.b - p.g), 1) << x << "," << y;
            ASSERT_GT(p.g, 90);
            ASSERT_LT(p.g, 180);
            ++checked;
        }
    EXPECT_GT(checked, 300);
    // Without a balance the card keeps the sensor's cast.
    TDeveloped plain;
    Develop(file, plain);
    const TRGB p = plain.Picture.GetPixels_cv24RGB(10, 10);
    EXPECT_GT(p.g - p.r, 20);
}

TEST(CameraRawDevelop, AutoAdjustColorsMakesThePictureFollowTheThumbnail)
{
    std::vector<uint16_t> samples(48 * 16);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint16_t>(300 + (i * 37) % 2000);
    TCiffHeap properties;
    properties.Add(0x080A, MakeModel("Canon", "Canon PowerShot Test"))
        .Add(0x1031, SensorSize(48, 16))
        .Add(0x1835, Words({0, 0}));
    TCiffHeap root;
    root.Add(0x2005, EncodeCanonSensor(samples, 48, 16, 0, true))
        .AddHeap(0x300A, properties)
        .Add(0x2007, ReadFileBytes(TestDataDir() + "/camera_raw/small.jpg"));
    const TBytes file = MakeCRW(root);

    TDeveloped adjusted, plain;
    Develop(file, adjusted, [](TIOParamsVals& P) { P.RAW_AutoAdjustColors = true; });
    // The same load without the option, at the brightness the option sets, then matched by hand.
    Develop(file, plain, [](TIOParamsVals& P) { P.RAW_Bright = 0.5; });
    ASSERT_FALSE(adjusted.Aborted);
    ASSERT_TRUE(adjusted.Params.EXIF_Bitmap && !adjusted.Params.EXIF_Bitmap->IsEmpty());
    TCVBitmap before;
    before.Assign(&plain.Picture);
    CVAdjustColors(*plain.Params.EXIF_Bitmap, plain.Picture);
    int32_t differing = 0, moved = 0;
    for (int32_t y = 0; y < plain.Picture.GetHeight(); ++y)
        for (int32_t x = 0; x < plain.Picture.GetWidth(); ++x) {
            const TRGB a = adjusted.Picture.GetPixels_cv24RGB(x, y), m = plain.Picture.GetPixels_cv24RGB(x, y);
            const TRGB b = before.GetPixels_cv24RGB(x, y);
            differing += a.r != m.r || a.g != m.g || a.b != m.b;
            moved += b.r != m.r || b.g != m.g || b.b != m.b;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(moved, 0); // the thumbnail's histograms differ from the developed picture's
}

// The development worked from the formulas, for working pixels whose channels after the balance are known: the
// matrix (or none), the brightness, the white point over the brightness of every counted pixel, the gamma curve
// and the output's truncation. Matrix rows are given as doubles exact in binary.
struct TWorked
{
    const std::array<std::array<double, 4>, 3>* Matrix = nullptr; // nullptr: the channels are red, green, blue
    int32_t WhiteLevel = 0x4000;
    double Gamma = static_cast<double>(0.6f), Bright = 1.0;

    std::array<uint16_t, 3> Rgb(const std::array<uint16_t, 4>& Channels, int32_t Colors) const
    {
        std::array<uint16_t, 3> rgb{Channels[0], Channels[1], Channels[2]};
        if (Matrix == nullptr)
            return rgb;
        for (size_t r = 0; r < 3; ++r) {
            double v = 0;
            for (size_t g = 0; g < static_cast<size_t>(Colors); ++g)
                v += Channels[g] * (*Matrix)[r][g];
            rgb[r] = static_cast<uint16_t>(std::clamp(v, 0.0, static_cast<double>(WhiteLevel)));
        }
        return rgb;
    }

    static int32_t Brightness(const std::array<uint16_t, 3>& Rgb)
    {
        const double r = Rgb[0], g = Rgb[1], b = Rgb[2];
        return static_cast<int32_t>(std::min(65535.0, std::sqrt(r * r + g * g + b * b) / 2));
    }

    // The level above which no more than 1% of the Pixels counted lie, from their brightness bins.
    static int32_t WhitePoint(const std::vector<int32_t>& Brightness, double Pixels)
    {
        std::vector<int32_t> bins(8192, 0);
        for (const int32_t b : Brightness)
            ++bins[static_cast<size_t>(b >> 3)];
        const auto allowed = static_cast<int64_t>(0.01 * Pixels);
        int64_t total = 0;
        for (int32_t bin = 8191; bin >= 0; --bin)
            if ((total += bins[static_cast<size_t>(bin)]) > allowed)
                return std::max(bin * 16, 1);
        return 1;
    }

    // Output sample of Value for a pixel of brightness Brightness: 8-bit, or 16-bit when Wide.
    int32_t Out(uint16_t Value, int32_t Brightness, int32_t White, bool Wide) const
    {
        const double curve = Brightness == 0 ? 0.0
                                             : std::pow(2.0 * Brightness / White, Gamma - 1.0) * Bright * 442.0 /
                                                   White * (Wide ? 65535.0 / 255.0 : 1.0);
        return static_cast<int32_t>(std::clamp(std::trunc(Value * curve), 0.0, Wide ? 65535.0 : 255.0));
    }
};

std::array<int32_t, 3> OutputPixel(TDeveloped& D, int32_t X, int32_t Y, bool Wide)
{
    if (Wide) {
        const TRGB48 p = reinterpret_cast<TRGB48*>(D.Picture.GetScanLine(Y))[X];
        return {p.r, p.g, p.b};
    }
    const TRGB p = D.Picture.GetPixels_cv24RGB(X, Y);
    return {p.r, p.g, p.b};
}

TEST(CameraRawDevelop, AScaleOfGreysDevelopsToTheWorkedValues)
{
    // A Canon sensor of no table row (three colours, multipliers 1, no matrix) lit by a grey ramp across its columns:
    // every colour of column c holds 300 + 25 c, placed shifted left by 2 (the file stores the low bits).
    // Interpolating a linear ramp gives back the ramp, so every pixel's channels are known: grey, 4 (300 + 25 c).
    constexpr int32_t kWidth = 64, kHeight = 16;
    const auto level = [](int32_t Col) { return static_cast<uint16_t>(300 + 25 * Col); };
    const TBytes file = CanonCRW(kWidth, kHeight, [&](int32_t, int32_t c, int32_t) { return level(c); });
    const TWorked worked;
    std::vector<int32_t> brightness;
    for (int32_t col = 1; col < kWidth - 1; ++col)
        for (int32_t row = 1; row < kHeight - 1; ++row) {
            const uint16_t v = static_cast<uint16_t>(level(col) << 2);
            brightness.push_back(TWorked::Brightness({v, v, v}));
        }
    const int32_t white = TWorked::WhitePoint(brightness, kWidth * kHeight);
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "48-bit" : "24-bit");
        TDeveloped d;
        Develop(file, d, [&](TIOParamsVals& P) { P.IsNativePixelFormat = wide; });
        ASSERT_FALSE(d.Aborted);
        ASSERT_EQ(d.Picture.GetWidth(), kWidth - 2);
        ASSERT_EQ(d.Picture.GetHeight(), kHeight - 2);
        for (int32_t x = 0; x < kWidth - 2; ++x) {
            const uint16_t v = static_cast<uint16_t>(level(x + 1) << 2);
            const int32_t want = worked.Out(v, TWorked::Brightness({v, v, v}), white, wide);
            for (int32_t y = 0; y < kHeight - 2; ++y) {
                const std::array<int32_t, 3> p = OutputPixel(d, x, y, wide);
                ASSERT_EQ(p, (std::array<int32_t, 3>{want, want, want})) << x << "," << y;
            }
        }
        // The ramp's top 1% reaches full scale and beyond: the brightest columns are clipped.
        EXPECT_EQ(OutputPixel(d, kWidth - 3, 0, wide)[0], wide ? 65535 : 255);
    }
}

TEST(CameraRawDevelop, StripesOfKnownColoursDevelopThroughBalanceMatrixAndCurveToTheWorkedValues)
{
    // The DC20's four filter colours, its multipliers and its matrix (half the four-colour matrix, half the plain
    // one) applied to three stripes each lit evenly in every colour: a red-filter light, a fourth-filter light and a
    // grey. Inside a stripe the interpolation gives back the stripe's own samples; the two stripe borders touch 960
    // pixels, fewer than the 1% of the picture (1212) that lies above the white point, so the brightest stripe sets
    // the white point whatever the borders hold.
    using TStripe = std::array<uint16_t, 4>;
    const TStripe stripes[3] = {{180, 30, 30, 30}, {30, 30, 30, 180}, {100, 100, 100, 100}};
    constexpr int32_t kStripeWidth = 167;
    const auto stripeOf = [](int32_t Col) { return std::min(Col / kStripeWidth, 2); };
    uint32_t pattern = 0;
    {
        const TIdentified id = Identify(DC20File([](int32_t, int32_t) { return uint8_t{0}; }));
        ASSERT_EQ(id.State->Colors, 4);
        pattern = id.State->FilterPattern;
    }
    const auto colourAt = [&](int32_t Row, int32_t Col) {
        return static_cast<int32_t>((pattern >> (2 * (((Row * 2) & 14) + (Col & 1)))) & 3);
    };
    const TBytes file = DC20File([&](int32_t r, int32_t c) {
        return static_cast<uint8_t>(stripes[stripeOf(std::min(c, kDC20Width - 1))][colourAt(r, c)]);
    });
    const std::array<std::array<double, 4>, 3> matrix = {
        {{1.625, 0.375, -0.875, -0.125}, {-0.125, 0.625, 0.625, -0.125}, {-0.125, -0.875, 0.375, 1.625}}};
    const std::array<double, 4> multipliers = {1, 1.179f, 1.209f, 1.036f};
    TWorked worked;
    worked.Matrix = &matrix;
    std::array<std::array<uint16_t, 3>, 3> rgb{};
    std::array<int32_t, 3> bright{};
    int32_t brightest = 0;
    for (size_t s = 0; s < 3; ++s) {
        std::array<uint16_t, 4> balanced{};
        for (size_t c = 0; c < 4; ++c)
            balanced[c] = static_cast<uint16_t>(std::trunc((stripes[s][c] << 2) * multipliers[c]));
        rgb[s] = worked.Rgb(balanced, 4);
        bright[s] = TWorked::Brightness(rgb[s]);
        brightest = std::max(brightest, bright[s]);
    }
    const int32_t white = std::max((brightest >> 3) * 16, 1);
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "48-bit" : "24-bit");
        TDeveloped d;
        Develop(file, d, [&](TIOParamsVals& P) { P.IsNativePixelFormat = wide; });
        ASSERT_FALSE(d.Aborted);
        ASSERT_EQ(d.Picture.GetWidth(), kDC20Width - 2);
        int32_t checked = 0;
        for (int32_t x = 0; x < d.Picture.GetWidth(); ++x) {
            const int32_t col = x + 1; // the working column
            const int32_t s = stripeOf(col);
            if (stripeOf(col - 1) != s || stripeOf(col + 1) != s)
                continue;
            std::array<int32_t, 3> want{};
            for (size_t k = 0; k < 3; ++k)
                want[k] = worked.Out(rgb[static_cast<size_t>(s)][k], bright[static_cast<size_t>(s)], white, wide);
            for (int32_t y = 0; y < d.Picture.GetHeight(); ++y, ++checked) {
                const std::array<int32_t, 3> p = OutputPixel(d, x, y, wide);
                for (size_t k = 0; k < 3; ++k)
                    ASSERT_NEAR(p[k], want[k], 1) << "stripe " << s << " at " << x << "," << y << " channel " << k;
            }
        }
        EXPECT_GT(checked, 110000);
    }
}

} // namespace
} // namespace qm::test::camera_raw_develop_test
