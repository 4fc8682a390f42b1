// The built-in CMYK profile and the CMYK conversions through it: the profile's kind and inks, the switch, picture
// conversions, the round trip through RGB and the profile pair made once under threads.
#include "core/colour/cmyk_profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/bitmap/bitmap.h"
#include "core/colour/cmyk.h"
#include "core/colour/icc.h"
#include "support/lcms_reference.h"

namespace qm::test {
namespace {

TEST(CMYKProfile, IsAPressOutputProfileWithBothTables)
{
    const std::vector<uint8_t> bytes = BuiltInCMYK();
    ASSERT_EQ(bytes.size(), static_cast<size_t>(qm::kCMYKProfileInflatedSize));
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "prtr");
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "CMYK");
    EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 24), "Lab ");
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "acsp");
    const LcmsProfile profile = LcmsCMYK();
    ASSERT_TRUE(profile);
    EXPECT_TRUE(cmsIsTag(profile.get(), cmsSigAToB0Tag));
    EXPECT_TRUE(cmsIsTag(profile.get(), cmsSigBToA0Tag));
}

TRGB ReferenceCMYKToRGB(const TCMYK& cmyk)
{
    const LcmsProfile from = LcmsCMYK();
    const LcmsProfile to = LcmsSrgb();
    const std::vector<uint8_t> out = Reference(from.get(), kCMYK, to.get(), kBGR, {cmyk.c, cmyk.m, cmyk.y, cmyk.k}, 1);
    return TRGB{out[0], out[1], out[2]};
}

TEST(CMYKProfile, SolidInksShowAsTheModelSays)
{
    const ProfileSwitch on(true);
    struct Case
    {
        const char* Name;
        TCMYK Ink;  // stored inverted: 0 is a solid
        TRGB Shown; // b, g, r
    };
    // The ink model's solids: bare paper is white, the colour solids near their commonly quoted sRGB look
    // lifted by the press's flare, all four inks a dark grey.
    const Case cases[] = {
        {"paper", {255, 255, 255, 255}, {255, 255, 255}}, {"cyan", {0, 255, 255, 255}, {240, 175, 27}},
        {"magenta", {255, 0, 255, 255}, {142, 26, 236}},  {"yellow", {255, 255, 0, 255}, {25, 243, 255}},
        {"black", {255, 255, 255, 0}, {43, 42, 46}},      {"all four", {0, 0, 0, 0}, {25, 25, 25}},
    };
    for (const Case& c : cases) {
        const TRGB rgb = CVCMYK2RGB(c.Ink);
        EXPECT_NEAR(rgb.r, c.Shown.r, 3) << c.Name;
        EXPECT_NEAR(rgb.g, c.Shown.g, 3) << c.Name;
        EXPECT_NEAR(rgb.b, c.Shown.b, 3) << c.Name;
    }
}

TEST(CMYKProfile, ConversionsFollowTheSwitch)
{
    const TCMYK ink{40, 130, 220, 90};
    const TRGB red{0, 0, 255};
    {
        const ProfileSwitch off(false);
        // The plain formulas: red = c * k / 255 ..., and k = the largest channel.
        const TRGB plain = CVCMYK2RGB(ink);
        EXPECT_EQ(plain.r, 40 * 90 / 255);
        EXPECT_EQ(plain.g, 130 * 90 / 255);
        EXPECT_EQ(plain.b, 220 * 90 / 255);
        const TCMYK plainRed = CVRGB2CMYK(red);
        EXPECT_EQ(plainRed.c, 255);
        EXPECT_EQ(plainRed.m, 0);
        EXPECT_EQ(plainRed.y, 0);
        EXPECT_EQ(plainRed.k, 255);
        const TCMYK black = CVRGB2CMYK(TRGB{0, 0, 0});
        EXPECT_EQ((std::vector<int>{black.c, black.m, black.y, black.k}), (std::vector<int>{0, 0, 0, 1}));
        const TRGB white = CVCMYK2RGB(TCMYK{255, 255, 255, 255});
        EXPECT_EQ((std::vector<int>{white.r, white.g, white.b}), (std::vector<int>{255, 255, 255}));
        const TRGB noLight = CVCMYK2RGB(TCMYK{255, 255, 255, 0});
        EXPECT_EQ((std::vector<int>{noLight.r, noLight.g, noLight.b}), (std::vector<int>{0, 0, 0}));
    }
    const ProfileSwitch on(true);
    const TRGB profiled = CVCMYK2RGB(ink);
    const TRGB expected = ReferenceCMYKToRGB(ink);
    EXPECT_EQ(profiled.r, expected.r);
    EXPECT_EQ(profiled.g, expected.g);
    EXPECT_EQ(profiled.b, expected.b);
    EXPECT_TRUE(CVPrepareCMYKProfile());

    const LcmsProfile from = LcmsSrgb();
    const LcmsProfile to = LcmsCMYK();
    const std::vector<uint8_t> separated = Reference(from.get(), kBGR, to.get(), kCMYK, {red.b, red.g, red.r}, 1);
    const TCMYK cmyk = CVRGB2CMYK(red);
    EXPECT_EQ((std::vector<uint8_t>{cmyk.c, cmyk.m, cmyk.y, cmyk.k}), separated);
    EXPECT_GT(cmyk.k, 200); // red needs no black ink
    EXPECT_LT(cmyk.m, 30);
}

TEST(CMYKProfile, PictureConversionsGoThroughTheProfile)
{
    const ProfileSwitch on(true);
    const auto picture = Picture(16, 4, cvCMYK);
    const std::vector<uint8_t> ink = Pixels(*picture);
    ASSERT_TRUE(picture->SetPixelFormat(cv24RGB));
    const LcmsProfile from = LcmsCMYK();
    const LcmsProfile to = LcmsSrgb();
    EXPECT_EQ(Pixels(*picture), Reference(from.get(), kCMYK, to.get(), kBGR, ink, 64));
}

// Each ink's level out of 255 after a CMYK picture went to sRGB and back.
std::vector<int> RoundTripErrors(TCVBitmap& picture, TCVICC& cmyk, TCVICC& srgb)
{
    const std::vector<uint8_t> before = Pixels(picture);
    EXPECT_TRUE(cmyk.ConvertBitmap(picture, cv24RGB, &srgb));
    EXPECT_TRUE(srgb.ConvertBitmap(picture, cvCMYK, &cmyk));
    const std::vector<uint8_t> after = Pixels(picture);
    std::vector<int> errors;
    for (size_t i = 0; i < before.size(); ++i)
        errors.push_back(std::abs(int(after[i]) - int(before[i])));
    return errors;
}

TEST(CMYKProfile, CMYKPictureComesBackFromRGBWithinAFewLevels)
{
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    // A CMYK picture as the profile separates: colours from the lighter three quarters of the sRGB cube (each
    // channel 64..255), whose ink the profile can tell apart. Deep shadows may trade colour ink for black.
    TCVBitmap picture(64, 64, cv24RGB);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            picture.SetPixels_cv24RGB(
                x, y, TRGB{uint8_t(64 + (x % 8) * 27), uint8_t(64 + (x / 8) * 27), uint8_t(64 + (y % 8) * 27)});
    ASSERT_TRUE(srgb.ConvertBitmap(picture, cvCMYK, &cmyk));

    const std::vector<int> errors = RoundTripErrors(picture, cmyk, srgb);
    const int worst = *std::max_element(errors.begin(), errors.end());
    double sum = 0;
    for (int e : errors)
        sum += e;
    // Each ink within 16 levels of 255, on average within 2.5.
    EXPECT_LE(worst, 16);
    EXPECT_LE(sum / static_cast<double>(errors.size()), 2.5);
}

TEST(CMYKProfile, PairIsMadeOnceWhenThreadsAskTogether)
{
    const ProfileSwitch on(true);
    constexpr int kThreads = 8;
    const TCMYK ink{10, 200, 120, 60};
    std::atomic<int> waiting{kThreads};
    std::vector<TRGB> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0) {
            }
            results[static_cast<size_t>(t)] = CVCMYK2RGB(ink);
        });
    for (std::thread& thread : threads)
        thread.join();
    const TRGB expected = ReferenceCMYKToRGB(ink);
    for (const TRGB& rgb : results) {
        EXPECT_EQ(rgb.r, expected.r);
        EXPECT_EQ(rgb.g, expected.g);
        EXPECT_EQ(rgb.b, expected.b);
    }
}

} // namespace
} // namespace qm::test
