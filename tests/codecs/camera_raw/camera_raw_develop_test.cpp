// Whole loads of synthetic camera RAW files through the reader: a file of each loader family becomes a picture of
// the identified size less the trimmed border, in 24 or 48 bits; a grey card comes out grey after the automatic
// balance; the colours follow the embedded thumbnail when asked; and where dcraw develops the same file, the two
// pictures show the same scene.
#include "codecs/camera_raw/camera_raw.h"

#include "camera_raw_builder.h"
#include "camera_raw_encoders.h"
#include "camera_raw_identify.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "processing/tone/colour_balance.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace qm::test {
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

// The PPM dcraw writes: its size and 8-bit RGB samples.
struct TPpm
{
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
};

TPpm ParsePpm(const std::vector<uint8_t>& Out)
{
    TPpm ppm;
    size_t at = 2;
    std::vector<int32_t> numbers;
    while (numbers.size() < 3 && at < Out.size()) {
        if (Out[at] >= '0' && Out[at] <= '9') {
            int32_t n = 0;
            while (at < Out.size() && Out[at] >= '0' && Out[at] <= '9')
                n = n * 10 + (Out[at++] - '0');
            numbers.push_back(n);
        } else {
            ++at;
        }
    }
    if (numbers.size() < 3 || Out.size() < 2 || Out[0] != 'P' || Out[1] != '6' || numbers[2] != 255)
        return ppm;
    ppm.Width = numbers[0];
    ppm.Height = numbers[1];
    ppm.Rgb.assign(Out.begin() + static_cast<std::ptrdiff_t>(at + 1), Out.end());
    return ppm;
}

// The mean brightness of 12 x 9 blocks of a picture given by Pixel(x, y) -> r + g + b.
std::vector<double> BlockBrightness(int32_t Width, int32_t Height,
                                    const std::function<int32_t(int32_t, int32_t)>& Pixel)
{
    std::vector<double> blocks(12 * 9, 0);
    std::vector<int32_t> counts(12 * 9, 0);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const size_t b = static_cast<size_t>(y * 9 / Height * 12 + x * 12 / Width);
            blocks[b] += Pixel(x, y);
            ++counts[b];
        }
    for (size_t b = 0; b < blocks.size(); ++b)
        blocks[b] /= std::max(counts[b], 1);
    return blocks;
}

std::vector<double> Ranks(const std::vector<double>& Values)
{
    std::vector<size_t> order(Values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return Values[a] < Values[b]; });
    std::vector<double> ranks(Values.size());
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        while (j + 1 < order.size() && Values[order[j + 1]] == Values[order[i]])
            ++j;
        for (size_t k = i; k <= j; ++k)
            ranks[order[k]] = (static_cast<double>(i) + static_cast<double>(j)) / 2; // ties share their mean rank
        i = j + 1;
    }
    return ranks;
}

double RankCorrelation(const std::vector<double>& A, const std::vector<double>& B)
{
    const std::vector<double> ra = Ranks(A), rb = Ranks(B);
    const double n = static_cast<double>(ra.size());
    const double mean = (n - 1) / 2;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < ra.size(); ++i) {
        ab += (ra[i] - mean) * (rb[i] - mean);
        aa += (ra[i] - mean) * (ra[i] - mean);
        bb += (rb[i] - mean) * (rb[i] - mean);
    }
    return ab / std::sqrt(aa * bb);
}

TEST(CameraRawDevelop, DcrawDevelopsTheSameSceneFromTheSameFile)
{
    if (!ToolInstalled("dcraw"))
        GTEST_SKIP() << "dcraw is not installed (Debian package dcraw)";
    const TBytes file = DC20File(Scene);
    TDeveloped ours;
    Develop(file, ours);
    ASSERT_FALSE(ours.Aborted);

    const TScratchFolder folder;
    const std::string path = folder.Prefix() + "dc20.raw";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const TPpm theirs = ParsePpm(CommandOutput("dcraw -c -q 0 '" + path + "' 2>/dev/null", "Debian package dcraw"));
    ASSERT_GT(theirs.Width, 0);
    ASSERT_EQ(theirs.Rgb.size(), static_cast<size_t>(theirs.Width) * static_cast<size_t>(theirs.Height) * 3);

    const std::vector<double> a =
        BlockBrightness(ours.Picture.GetWidth(), ours.Picture.GetHeight(), [&](int32_t x, int32_t y) {
            const TRGB p = ours.Picture.GetPixels_cv24RGB(x, y);
            return p.r + p.g + p.b;
        });
    const std::vector<double> b = BlockBrightness(theirs.Width, theirs.Height, [&](int32_t x, int32_t y) {
        const uint8_t* p =
            &theirs.Rgb[(static_cast<size_t>(y) * static_cast<size_t>(theirs.Width) + static_cast<size_t>(x)) * 3];
        return p[0] + p[1] + p[2];
    });
    EXPECT_GE(RankCorrelation(a, b), 0.95);
    // A scene turned upside down ranks differently: the comparison sees where things are.
    const std::vector<double> flipped(a.rbegin(), a.rend());
    EXPECT_LT(RankCorrelation(flipped, b), 0.5);
}

} // namespace
} // namespace qm::test
