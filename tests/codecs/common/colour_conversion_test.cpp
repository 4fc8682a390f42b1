// The default colour converter: its fixed conversions by pair, the profile path with its choice of profile and
// its fall-backs, checked against Little CMS, and the CMYK round trip through the built-in profile.
#include "codecs/common/colour_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "codecs/params/colour_profiles.h"
#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "core/colour/colour_space.h"
#include "support/lcms_reference.h"

namespace qm::test {
namespace {

using TChannelBytes = std::vector<uint8_t>;

// Sets colour management on or off for a test and restores it after.
struct CMSSwitch
{
    explicit CMSSwitch(bool on) : Saved(cvgEnableCMS) { cvgEnableCMS = on; }
    ~CMSSwitch() { cvgEnableCMS = Saved; }
    CMSSwitch(const CMSSwitch&) = delete;
    CMSSwitch& operator=(const CMSSwitch&) = delete;
    bool Saved;
};

constexpr uint8_t kUnwritten = 0xEE;

// The output of one call over a run of Count pixels, in an output buffer that starts as kUnwritten.
TChannelBytes Convert(const TChannelBytes& input, TCVColorSpace in, TCVColorSpace out, int32_t count,
                      TIOParamsVals* params = nullptr)
{
    TChannelBytes output(static_cast<size_t>(std::max(count, 1) * qm::ColorSpacePixelBytes(out)), kUnwritten);
    CVDefaultConvertColorFunction(input.data(), in, output.data(), out, count, CVColourProfilesOf(params));
    return output;
}

TChannelBytes Bgr(const TRGB& c)
{
    return {c.b, c.g, c.r};
}

struct FixedCase
{
    const char* Name;
    TCVColorSpace In;
    TCVColorSpace Out;
    int32_t Count;
    TChannelBytes Input;
    TChannelBytes Expected;
};

TEST(ColourConversion, FixedConversionsByPair)
{
    const ProfileSwitch formulas(false);
    const FixedCase cases[] = {
        {"RGB to BGR swaps red and blue", cvcmsRGB, cvcmsBGR, 2, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"BGR to BGR copies", cvcmsBGR, cvcmsBGR, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        // (100 x 21 + 200 x 71 + 50 x 8) / 100 with the library's weights.
        {"BGR to grey weighs the channels", cvcmsBGR, cvcmsGray8, 2, {50, 200, 100, 255, 255, 255}, {167, 255}},
        {"BGR to CMYK: red and black", cvcmsBGR, cvcmsCMYK, 2, {0, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 0, 0, 0, 1}},
        // 200 x 128 / 255 = 100, 100 x 128 / 255 = 50, 50 x 128 / 255 = 25; K = 0 is black.
        {"CMYK to BGR scales by K",
         cvcmsCMYK,
         cvcmsBGR,
         3,
         {200, 100, 50, 128, 255, 255, 255, 255, 9, 9, 9, 0},
         {25, 50, 100, 255, 255, 255, 0, 0, 0}},
        // Plain ink, six bytes a pixel: the inverse of the case above, then no ink at all.
        {"six-byte CMYK reads plain ink",
         cvcmsCMYK6,
         cvcmsBGR,
         2,
         {55, 155, 205, 127, 1, 2, 0, 0, 0, 0, 3, 4},
         {25, 50, 100, 255, 255, 255}},
        // Words red 0x1234, green 0xABCD, blue 0xFF00, stored little-endian, then the same byte-swapped.
        {"48-bit RGB keeps high bytes",
         cvcmsRGB48,
         cvcmsBGR,
         1,
         {0x34, 0x12, 0xCD, 0xAB, 0x00, 0xFF},
         {0xFF, 0xAB, 0x12}},
        {"swapped 48-bit RGB keeps first bytes",
         cvcmsRGB48_SE,
         cvcmsBGR,
         1,
         {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00},
         {0xFF, 0xAB, 0x12}},
    };
    for (const FixedCase& c : cases) {
        const TChannelBytes input = c.Input;
        EXPECT_EQ(Convert(input, c.In, c.Out, c.Count), c.Expected) << c.Name;
        EXPECT_EQ(input, c.Input) << c.Name << ": the input run stays as it was";
    }
}

TEST(ColourConversion, LabAndYCbCrFollowTheSingleColourFormulas)
{
    const TChannelBytes colours{0, 0, 0, 255, 255, 255, 30, 140, 220, 250, 10, 90};
    for (size_t i = 0; i < colours.size(); i += 3) {
        const TChannelBytes pixel(colours.begin() + static_cast<std::ptrdiff_t>(i),
                                  colours.begin() + static_cast<std::ptrdiff_t>(i + 3));
        const TRGB rgb{pixel[0], pixel[1], pixel[2]};
        const TCIELab lab = CVRGB2CIELAB(rgb);
        EXPECT_EQ(Convert(pixel, cvcmsBGR, cvcmsCIELab, 1), (TChannelBytes{lab.l, uint8_t(lab.a), uint8_t(lab.b)}));
        // The same bytes read as a TCIELab pixel and as Y, Cb, Cr.
        const TCIELab asLab{pixel[0], int8_t(pixel[1]), int8_t(pixel[2])};
        EXPECT_EQ(Convert(pixel, cvcmsCIELab, cvcmsBGR, 1), Bgr(CVCIELAB2RGB(asLab)));
        TRGB fromYCbCr{};
        CVYCbCr2RGB(fromYCbCr, pixel[0], pixel[1], pixel[2]);
        EXPECT_EQ(Convert(pixel, cvcmsYCBCR, cvcmsBGR, 1), Bgr(fromYCbCr));
    }
}

TEST(ColourConversion, RunsConvertOntoThemselvesWhenPixelsDoNotGrow)
{
    const ProfileSwitch formulas(false);
    const struct
    {
        TCVColorSpace In;
        TCVColorSpace Out;
    } cases[] = {{cvcmsRGB, cvcmsBGR},  {cvcmsBGR, cvcmsGray8}, {cvcmsRGB48, cvcmsBGR},
                 {cvcmsCMYK, cvcmsBGR}, {cvcmsCMYK6, cvcmsBGR}, {cvcmsYCBCR, cvcmsBGR}};
    constexpr int32_t pixels = 9;
    for (const auto& c : cases) {
        TChannelBytes run = Ramp(pixels, qm::ColorSpacePixelBytes(c.In));
        const TChannelBytes apart = Convert(run, c.In, c.Out, pixels);
        CVDefaultConvertColorFunction(run.data(), c.In, run.data(), c.Out, pixels, {});
        run.resize(apart.size());
        EXPECT_EQ(run, apart) << int(c.In) << " to " << int(c.Out);
    }
}

TEST(ColourConversion, UnlistedPairsAndEmptyRunsWriteNothing)
{
    const TChannelBytes input(24, 100);
    const struct
    {
        TCVColorSpace In;
        TCVColorSpace Out;
        int32_t Count;
    } cases[] = {
        {cvcmsBGR, cvcmsRGB, 1},    {cvcmsCMYK, cvcmsGray8, 1}, {cvcmsGray8, cvcmsBGR, 1}, {cvcmsRGB48, cvcmsRGB48, 1},
        {cvcmsYCBCR, cvcmsCMYK, 1}, {cvcmsCMYK, cvcmsCMYK, 1},  {cvcmsRGB, cvcmsBGR, 0},   {cvcmsRGB, cvcmsBGR, -3},
    };
    for (const auto& c : cases) {
        const TChannelBytes out = Convert(input, c.In, c.Out, c.Count);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == kUnwritten; }))
            << int(c.In) << " to " << int(c.Out) << ", " << c.Count << " pixels";
    }
}

// --- Through the profiles ---------------------------------------------------------------------------------------

// A parameters object whose input and default profiles hold what the test gives (nil: not made at all).
struct ProfiledParams
{
    ProfiledParams(cmsHPROFILE input, cmsHPROFILE fallback) : Params(nullptr)
    {
        if (input != nullptr)
            Load(*Params.GetInputICC(), input);
        if (fallback != nullptr)
            Load(*Params.GetDefaultICC(), fallback);
    }
    TIOParamsVals Params;
};

TEST(ColourConversion, ProfilePathMatchesLittleCMS)
{
    const CMSSwitch cms(true);
    const LcmsProfile cmyk = LcmsCMYK();
    const LcmsProfile lab = Stored<LcmsLab>();
    const LcmsProfile srgb = LcmsSrgb();
    constexpr int32_t pixels = 40;
    {
        ProfiledParams p(cmyk.get(), nullptr);
        const TChannelBytes run = Ramp(pixels, 4);
        EXPECT_EQ(Convert(run, cvcmsCMYK, cvcmsBGR, pixels, &p.Params),
                  Reference(cmyk.get(), kCMYK, srgb.get(), kBGR, run, pixels));
        // The transform stays with the picture's profile for the next row.
        EXPECT_TRUE(p.Params.InputICC->IsTransforming());
    }
    {
        ProfiledParams p(lab.get(), nullptr);
        const TChannelBytes run = Ramp(pixels, 3);
        EXPECT_EQ(Convert(run, cvcmsCIELab, cvcmsBGR, pixels, &p.Params),
                  Reference(lab.get(), kLab, srgb.get(), kBGR, run, pixels));
    }
    // Grey and 48-bit runs, which the formulas do not convert (grey) or convert by their high bytes only (48 bits).
    const LcmsProfile grey = Stored<LcmsGrey>();
    {
        ProfiledParams p(grey.get(), nullptr);
        const TChannelBytes run = Ramp(pixels, 1);
        EXPECT_EQ(Convert(run, cvcmsGray8, cvcmsBGR, pixels, &p.Params),
                  Reference(grey.get(), kGrey, srgb.get(), kBGR, run, pixels));
    }
    const LcmsProfile linear = Stored<LcmsLinearRgb>();
    for (const RunLayout* layout : {&kRGB48, &kRGB48SE}) {
        SCOPED_TRACE(layout->Code);
        ProfiledParams p(linear.get(), nullptr);
        const TChannelBytes run = Ramp(pixels, 6);
        EXPECT_EQ(Convert(run, static_cast<TCVColorSpace>(layout->Code), cvcmsBGR, pixels, &p.Params),
                  Reference(linear.get(), *layout, srgb.get(), kBGR, run, pixels));
    }
}

TEST(ColourConversion, PictureProfileIsTheInputOneUnlessOnlyTheDefaultWorks)
{
    const CMSSwitch cms(true);
    const LcmsProfile linear = Stored<LcmsLinearRgb>();
    const LcmsProfile storedSrgb = Stored<LcmsSrgb>();
    const LcmsProfile srgb = LcmsSrgb();
    const std::vector<uint8_t> empty;
    constexpr int32_t pixels = 20;
    const TChannelBytes run = Ramp(pixels, 3);
    const TChannelBytes fromLinear = Reference(linear.get(), kRGB, srgb.get(), kBGR, run, pixels);
    const TChannelBytes fromSrgb = Reference(storedSrgb.get(), kRGB, srgb.get(), kBGR, run, pixels);
    const TChannelBytes fixed = Convert(run, cvcmsRGB, cvcmsBGR, pixels);
    ASSERT_NE(fromLinear, fromSrgb);
    ASSERT_NE(fromLinear, fixed);

    {
        ProfiledParams p(linear.get(), storedSrgb.get());
        EXPECT_EQ(Convert(run, cvcmsRGB, cvcmsBGR, pixels, &p.Params), fromLinear) << "both valid: the input one";
    }
    {
        ProfiledParams p(nullptr, linear.get());
        Load(*p.Params.GetInputICC(), empty);
        EXPECT_EQ(Convert(run, cvcmsRGB, cvcmsBGR, pixels, &p.Params), fromLinear) << "input not valid: the default";
    }
    {
        ProfiledParams p(nullptr, linear.get());
        EXPECT_EQ(Convert(run, cvcmsRGB, cvcmsBGR, pixels, &p.Params), fromLinear) << "no input profile: the default";
    }
    {
        ProfiledParams p(nullptr, nullptr);
        Load(*p.Params.GetInputICC(), empty);
        EXPECT_EQ(Convert(run, cvcmsRGB, cvcmsBGR, pixels, &p.Params), fixed) << "no usable profile: the formulas";
    }
}

TEST(ColourConversion, FormulasRunWhenTheProfilesCannotConvert)
{
    const LcmsProfile linear = Stored<LcmsLinearRgb>();
    const LcmsProfile grey = Stored<LcmsGrey>();
    constexpr int32_t pixels = 10;
    const TChannelBytes run = Ramp(pixels, 3);
    const TChannelBytes fixed = Convert(run, cvcmsRGB, cvcmsBGR, pixels);
    {
        const CMSSwitch cms(false);
        ProfiledParams p(linear.get(), nullptr);
        EXPECT_EQ(Convert(run, cvcmsRGB, cvcmsBGR, pixels, &p.Params), fixed) << "colour management off";
        EXPECT_FALSE(p.Params.InputICC->IsTransforming());
    }
    const CMSSwitch cms(true);
    {
        ProfiledParams p(linear.get(), nullptr);
        const TChannelBytes scratch(static_cast<size_t>(pixels) * 4);
        TChannelBytes out(scratch.size());
        // A transform made and released marks the profile as applied already.
        ASSERT_TRUE(
            p.Params.InputICC->Transform(p.Params.GetOutputICC(), cvcmsRGB, cvcmsBGR, 0, 0, run.data(), out.data(), 1));
        p.Params.InputICC->FreeTransform();
        ASSERT_TRUE(p.Params.InputICC->GetConverted());
        EXPECT_EQ(Convert(run, cvcmsRGB, cvcmsBGR, pixels, &p.Params), fixed) << "profile applied already";
    }
    {
        ProfiledParams p(linear.get(), nullptr);
        p.Params.GetOutputICC()->Clear();
        EXPECT_EQ(Convert(run, cvcmsRGB, cvcmsBGR, pixels, &p.Params), fixed) << "output profile not valid";
    }
    {
        ProfiledParams p(grey.get(), nullptr);
        EXPECT_EQ(Convert(run, cvcmsRGB, cvcmsBGR, pixels, &p.Params), fixed) << "an RGB run and a grey profile";
    }
    EXPECT_EQ(Convert(run, cvcmsRGB, cvcmsBGR, pixels, nullptr), fixed) << "no parameters";
}

// --- The CMYK round trip ----------------------------------------------------------------------------------------

TEST(ColourConversion, CMYKComesBackFromRGBThroughTheBuiltInProfile)
{
    const ProfileSwitch on(true);
    // CMYK as the built-in profile separates colours from the lighter three quarters of the sRGB cube (each channel
    // 64..255, where the profile tells the inks apart), taken to RGB and separated again.
    TChannelBytes rgb;
    for (int b = 64; b < 256; b += 24)
        for (int g = 64; g < 256; g += 24)
            for (int r = 64; r < 256; r += 24)
                rgb.insert(rgb.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
    const auto pixels = static_cast<int32_t>(rgb.size() / 3);
    const TChannelBytes cmyk = Convert(rgb, cvcmsBGR, cvcmsCMYK, pixels);
    const TChannelBytes shown = Convert(cmyk, cvcmsCMYK, cvcmsBGR, pixels);
    const TChannelBytes again = Convert(shown, cvcmsBGR, cvcmsCMYK, pixels);

    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < cmyk.size(); ++i) {
        const int error = std::abs(int(cmyk[i]) - int(again[i]));
        worst = std::max(worst, error);
        sum += error;
    }
    // Each ink within 16 levels of 255 and on average within 2.5, as 8-bit RGB between the two separations allows.
    EXPECT_LE(worst, 16);
    EXPECT_LE(sum / static_cast<double>(cmyk.size()), 2.5);
    // The separations are the built-in profile's own.
    const LcmsProfile srgb = LcmsSrgb();
    const LcmsProfile press = LcmsCMYK();
    EXPECT_EQ(cmyk, Reference(srgb.get(), kBGR, press.get(), kCMYK, rgb, pixels));
}

TEST(ColourConversion, ConverterStartsAsTheDefault)
{
    EXPECT_EQ(CVConvertColorFunction, &CVDefaultConvertColorFunction);
}

} // namespace
} // namespace qm::test
