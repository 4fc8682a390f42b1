// The quantiser front: a picture's own palette, the grey ramp, the exact colours, the choice of quantiser.
#include "processing/convert/quantizer.h"

#include "core/bitmap_test_util.h"
#include "tests/processing/quantizer_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using qm::test::Grey;
using qm::test::Hex;
using qm::test::Rgb;

const TRGB kUntouched = Rgb(1, 2, 3);

// Sets the two I/O settings for one test and puts the defaults back.
class QuantizerTest : public testing::Test
{
protected:
    ~QuantizerTest() override
    {
        cvgColorReductionAlgorithm = -1;
        cvgColorReductionQuality = -1;
    }
};

// Colour k of 256 distinct colours, none grey.
TRGB Distinct(int32_t k)
{
    return Rgb(k & 255, 255 - (k & 255), (k >> 8) * 64 + 5);
}

TEST_F(QuantizerTest, TheDefaultsAreAutomatic)
{
    EXPECT_EQ(cvgColorReductionAlgorithm, -1);
    EXPECT_EQ(cvgColorReductionQuality, -1);
}

TEST_F(QuantizerTest, ExactlyNColColoursAreKeptInScanOrder)
{
    auto picture = qm::test::MakeBitmap(16, 16, [](int32_t x, int32_t y) { return Distinct(y * 16 + x); });
    std::vector<TRGB> palette(300, kUntouched);
    const TCVQuantizer quantizer(*picture, std::span<TRGB>(palette).first(256), 256);
    for (int32_t k = 0; k < 256; ++k) {
        ASSERT_EQ(Hex(palette[static_cast<size_t>(k)]), Hex(Distinct(k))) << k;
        ASSERT_EQ(quantizer.GetRGBIndex(Distinct(k)), k);
    }
    EXPECT_EQ(Hex(palette[256]), Hex(kUntouched));
    EXPECT_EQ(quantizer.GetRGBIndex(Rgb(1, 1, 2)), -1); // not one of the picture's colours
}

TEST_F(QuantizerTest, FewerColoursLeaveTheRestOfThePalette)
{
    // Repeats come first in scan order: colours in order of first appearance are 2, 0, 1.
    auto picture = qm::test::MakeBitmap(4, 2, [](int32_t x, int32_t y) { return Distinct((x + y * 4 + 2) % 3); });
    std::vector<TRGB> palette(8, kUntouched);
    const TCVQuantizer quantizer(*picture, palette, 8);
    EXPECT_EQ(Hex(palette, 4),
              (std::vector<uint32_t>{Hex(Distinct(2)), Hex(Distinct(0)), Hex(Distinct(1)), Hex(kUntouched)}));
    EXPECT_EQ(quantizer.GetRGBIndex(Distinct(1)), 2);
}

// One colour more than NCol drops the shortcut; the palette then comes from the quantiser in use.
TEST_F(QuantizerTest, OneColourTooManyDropsTheShortcut)
{
    const auto colourOf = [](int32_t x, int32_t y) { return Distinct(y * 17 + x); };
    auto picture = qm::test::MakeBitmap(17, 16, colourOf); // 272 colours
    std::vector<TRGB> palette(256);
    const TCVQuantizer quantizer(*picture, palette, 256);

    qm::test::TPixelRows rows(17, 16, colourOf);
    std::vector<TRGB> learnt(256);
    const qm::TCVNeuralQuantizer net(rows, learnt, -1, 256);
    EXPECT_EQ(Hex(palette, 256), Hex(learnt, 256));
    for (const TRGB c : {Distinct(0), Distinct(271), Rgb(1, 1, 2)})
        EXPECT_EQ(quantizer.GetRGBIndex(c), net.Search(c.b, c.g, c.r));

    auto threeColours = qm::test::MakeBitmap(3, 1, [](int32_t x, int32_t) { return Distinct(x); });
    std::vector<TRGB> two(2, kUntouched);
    const TCVQuantizer small(*threeColours, two, 2);
    EXPECT_NE(small.GetRGBIndex(Rgb(1, 1, 2)), -1); // a median cut answers every colour
}

TEST_F(QuantizerTest, AGreyPictureGetsTheGreyRamp)
{
    auto picture = qm::test::MakeBitmap(20, 10, [](int32_t x, int32_t y) { return Grey((x * 13 + y * 7) & 255); });
    std::vector<TRGB> palette(20, kUntouched);
    const TCVQuantizer quantizer(*picture, palette, 16);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(Hex(palette[static_cast<size_t>(i)]), Hex(Grey(17 * i)));
    EXPECT_EQ(Hex(palette[16]), Hex(kUntouched));
    struct Row
    {
        int32_t red;
        int32_t index;
    };
    // The nearest level: 8 is nearer 0 than 17, 9 nearer 17; 128 lies between 119 and 136.
    for (const Row row : {Row{255, 15}, Row{0, 0}, Row{8, 0}, Row{9, 1}, Row{128, 8}})
        EXPECT_EQ(quantizer.GetRGBIndex(Rgb(row.red, 0, 255)), row.index) << row.red; // red alone decides
}

// The ramp runs from black to white in even steps (255 x i / (NCol - 1), rounded), and every level of it maps
// back to its own index, so a picture of at most NCol evenly spaced greys keeps them all.
TEST_F(QuantizerTest, TheRampSpansBlackToWhiteAndItsLevelsMapToThemselves)
{
    TCVBitmap picture(4, 4, cv8g);
    std::vector<TRGB> two(2);
    const TCVQuantizer byTwo(picture, two, 2);
    EXPECT_EQ(Hex(two, 2), (std::vector<uint32_t>{0x000000u, 0xFFFFFFu}));
    EXPECT_EQ(byTwo.GetRGBIndex(Grey(127)), 0);
    EXPECT_EQ(byTwo.GetRGBIndex(Grey(128)), 1);
    std::vector<TRGB> one(1, kUntouched);
    const TCVQuantizer byOne(picture, one, 1);
    EXPECT_EQ(Hex(one[0]), 0u);
    EXPECT_EQ(byOne.GetRGBIndex(Grey(255)), 0);
    for (const int32_t n : {3, 4, 16, 98, 255, 256}) {
        std::vector<TRGB> ramp(static_cast<size_t>(n));
        const TCVQuantizer quantizer(picture, ramp, n);
        EXPECT_EQ(Hex(ramp.front()), 0u) << n;
        EXPECT_EQ(Hex(ramp.back()), 0xFFFFFFu) << n;
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t level = ramp[static_cast<size_t>(i)].r;
            EXPECT_EQ(level, (255 * i + (n - 1) / 2) / (n - 1)) << n << " level " << i;
            EXPECT_EQ(quantizer.GetRGBIndex(Grey(level)), i) << n << " level " << i;
        }
        // Any grey goes to a level no farther than half a step.
        for (int32_t v = 0; v < 256; ++v) {
            const int32_t i = quantizer.GetRGBIndex(Grey(v));
            ASSERT_LE(std::abs(ramp[static_cast<size_t>(i)].r - v) * 2 * (n - 1), 255 + (n - 1)) << n << " grey " << v;
        }
    }
}

// Answers come from tables keyed by colour: asked again, in another order and after colours that share their
// slot, every colour still gets what a search of its own gives, for the network and for a palette picture.
TEST_F(QuantizerTest, RememberedAnswersAreTheSearchedOnes)
{
    const auto colourOf = [](int32_t x, int32_t y) { return Distinct(y * 17 + x); };
    auto picture = qm::test::MakeBitmap(17, 16, colourOf);
    std::vector<TRGB> palette(256);
    cvgColorReductionAlgorithm = 0;
    const TCVQuantizer quantizer(*picture, palette, 256);
    qm::test::TPixelRows rows(17, 16, colourOf);
    std::vector<TRGB> learnt(256);
    const qm::TCVNeuralQuantizer net(rows, learnt, -1, 256);

    TCVBitmap paletted(2, 2, cv8p);
    for (int32_t i = 0; i < 256; ++i)
        paletted.SetPalette(i, Rgb(i / 16 * 16, i % 16 * 16, 9));
    std::vector<TRGB> own(256);
    const TCVQuantizer byPalette(paletted, own, 256);

    std::vector<TRGB> asked;
    uint32_t seed = 7;
    for (int32_t k = 0; k < 20000; ++k) {
        seed = seed * 1664525u + 1013904223u;
        asked.push_back(k % 3 == 0 ? Rgb(seed >> 24 & 0xF0, seed >> 16 & 0xF0, 9)
                                   : Rgb(seed >> 24, seed >> 16 & 255, seed >> 8 & 255));
    }
    for (int32_t round = 0; round < 2; ++round) {
        for (const TRGB& c : asked) {
            ASSERT_EQ(quantizer.GetRGBIndex(c), net.Search(c.b, c.g, c.r)) << Hex(c);
            const bool inPalette = c.b == 9 && c.r % 16 == 0 && c.g % 16 == 0;
            ASSERT_EQ(byPalette.GetRGBIndex(c), inPalette ? c.r / 16 * 16 + c.g / 16 : 256) << Hex(c);
        }
        std::reverse(asked.begin(), asked.end());
    }
}

TEST_F(QuantizerTest, FormatsWithoutColourCountAsGrey)
{
    for (const TCVPixelFormat format : {cv1g, cv8g, cv16g, cv32f, cvCMYK, cvCIELab}) {
        TCVBitmap picture(3, 3, format);
        std::vector<TRGB> palette(4, kUntouched);
        const TCVQuantizer quantizer(picture, palette, 4);
        EXPECT_EQ(Hex(palette, 4), (std::vector<uint32_t>{0x000000u, 0x555555u, 0xAAAAAAu, 0xFFFFFFu})) << int{format};
    }
}

// cv32RGB pixels: three colour bytes, blue first, then alpha.
void SetPixel32(TCVBitmap& picture, int32_t x, int32_t y, const TRGB& c)
{
    uint8_t* p = picture.GetScanLine(y) + static_cast<size_t>(x) * 4;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    p[3] = 255;
}

TEST_F(QuantizerTest, ColourPicturesOfOtherFormatsLeaveThePalette)
{
    TCVBitmap deep(3, 3, cv48RGB);
    TCVBitmap withAlpha(3, 3, cv32RGB);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            deep.SetPixels_cv48RGB(x, y, TRGB48{100, 2000, static_cast<uint16_t>(30000 + x)});
            SetPixel32(withAlpha, x, y, Rgb(10, 20, 30 + x));
        }
    for (TCVBitmap* picture : {&deep, &withAlpha}) {
        std::vector<TRGB> palette(4, kUntouched);
        const TCVQuantizer quantizer(*picture, palette, 4);
        EXPECT_EQ(Hex(palette[0]), Hex(kUntouched)) << int{picture->GetPixelFormat()};
        EXPECT_EQ(quantizer.GetRGBIndex(Rgb(10, 20, 30)), 0);
    }
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            SetPixel32(withAlpha, x, y, Grey(90 + x));
    std::vector<TRGB> palette(2, kUntouched);
    const TCVQuantizer quantizer(withAlpha, palette, 2);
    EXPECT_EQ(Hex(palette[1]), 0xFFFFFFu);
}

TEST_F(QuantizerTest, APalettedPictureGivesItsOwnPalette)
{
    TCVBitmap picture(2, 2, cv8p);
    for (int32_t i = 0; i < picture.GetPaletteLen(); ++i)
        picture.SetPalette(i, Rgb(i, 40, 255 - i));
    picture.SetPalette(9, Rgb(3, 40, 252)); // the same colour as entry 3
    std::vector<TRGB> palette(20, kUntouched);
    const TCVQuantizer quantizer(picture, palette, 16);
    EXPECT_EQ(Hex(palette[15]), Hex(Rgb(15, 40, 240)));
    EXPECT_EQ(Hex(palette[16]), Hex(kUntouched));
    EXPECT_EQ(quantizer.GetRGBIndex(Rgb(3, 40, 252)), 3); // the first equal entry
    EXPECT_EQ(quantizer.GetRGBIndex(Rgb(200, 40, 55)), 200);
    EXPECT_EQ(quantizer.GetRGBIndex(Rgb(1, 2, 3)), picture.GetPaletteLen());
}

// A grey palette is copied, not ramped, so its colours are found in it: a descending grey palette gives
// grey v the index 255 - v, where the ramp step would name another entry.
TEST_F(QuantizerTest, AGreyPalettedPictureIsIndexedByItsPalette)
{
    TCVBitmap picture(2, 2, cv8p);
    for (int32_t i = 0; i < 256; ++i)
        picture.SetPalette(i, Grey(255 - i));
    std::vector<TRGB> palette(256);
    const TCVQuantizer quantizer(picture, palette, 256);
    for (const int32_t v : {0, 1, 100, 255}) {
        EXPECT_EQ(quantizer.GetRGBIndex(Grey(v)), 255 - v);
        EXPECT_EQ(Hex(palette[static_cast<size_t>(255 - v)]), Hex(Grey(v)));
    }
}

// Which quantiser runs, seen by comparing with each one run alone on the same pixels.
TEST_F(QuantizerTest, TheSettingsChooseTheQuantiser)
{
    enum Method
    {
        kNeural,
        kMedian
    };
    struct Row
    {
        int32_t algorithm;
        int32_t quality;
        int32_t ncol;
        Method method;
    };
    const Row rows[] = {
        {-1, -1, 127, kMedian}, {-1, -1, 128, kNeural}, {0, -1, 16, kNeural},  {1, -1, 200, kMedian},
        {1, -1, 256, kMedian},  {7, -1, 16, kNeural},   {0, 100, 64, kNeural}, {-1, 0, 200, kNeural},
    };
    auto picture = qm::test::MakeBitmap(64, 64, qm::test::Gradient);
    qm::test::TPixelRows rows64(64, 64, qm::test::Gradient);
    for (const Row& row : rows) {
        cvgColorReductionAlgorithm = row.algorithm;
        cvgColorReductionQuality = row.quality;
        std::vector<TRGB> palette(static_cast<size_t>(row.ncol));
        const TCVQuantizer quantizer(*picture, palette, row.ncol);

        std::vector<TRGB> expected(static_cast<size_t>(row.ncol));
        std::vector<int32_t> indices;
        const std::vector<TRGB> probes{Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(17, 200, 90), Rgb(128, 4, 250)};
        if (row.method == kNeural) {
            const qm::TCVNeuralQuantizer net(rows64, expected, row.quality, row.ncol);
            for (const TRGB& c : probes)
                indices.push_back(net.Search(c.b, c.g, c.r));
        } else {
            const TCVMedianCutState cut(rows64, expected, row.ncol);
            for (const TRGB& c : probes)
                indices.push_back(cut.FindIndex(c));
        }
        const auto n = static_cast<size_t>(row.ncol);
        EXPECT_EQ(Hex(palette, n), Hex(expected, n)) << row.algorithm << "/" << row.quality << "/" << row.ncol;
        for (size_t i = 0; i < probes.size(); ++i)
            EXPECT_EQ(quantizer.GetRGBIndex(probes[i]), indices[i]) << row.ncol;
    }
}

// Whichever quantiser runs, the entry GetRGBIndex names stands for the pixel: on a smooth picture of 4096
// colours the mean distance stays near the spacing of 256 colours over the picture's colour plane (a mix-up
// of the channels or of entries would be several times further).
TEST_F(QuantizerTest, TheIndexedEntriesStandForThePixels)
{
    const auto smooth = [](int32_t x, int32_t y) { return Rgb(x * 4, y * 4, (x + y) * 2); };
    auto picture = qm::test::MakeBitmap(64, 64, smooth);
    for (const int32_t algorithm : {0, 1}) {
        cvgColorReductionAlgorithm = algorithm;
        std::vector<TRGB> palette(256);
        const TCVQuantizer quantizer(*picture, palette, 256);
        int64_t total = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const TRGB c = smooth(x, y);
                const TRGB& e = palette[static_cast<size_t>(quantizer.GetRGBIndex(c))];
                total += std::abs(e.r - c.r) + std::abs(e.g - c.g) + std::abs(e.b - c.b);
            }
        EXPECT_LT(total / (64 * 64), 20) << "algorithm " << algorithm;
    }
}

// The palette array bounds NCol: nothing is written past its end, and the ramp and its steps follow the
// entries there are. No colours at all builds nothing and answers 0.
TEST_F(QuantizerTest, NColIsBoundByThePaletteArray)
{
    auto grey = qm::test::MakeBitmap(4, 4, [](int32_t x, int32_t) { return Grey(x * 80); });
    std::vector<TRGB> storage(6, kUntouched);
    const TCVQuantizer ramp(*grey, std::span<TRGB>(storage).first(2), 16);
    EXPECT_EQ(Hex(storage, 3), (std::vector<uint32_t>{0x000000u, 0xFFFFFFu, Hex(kUntouched)}));
    EXPECT_EQ(ramp.GetRGBIndex(Grey(255)), 1);

    auto colour = qm::test::MakeBitmap(8, 8, qm::test::Gradient);
    for (const int32_t algorithm : {0, 1}) {
        cvgColorReductionAlgorithm = algorithm;
        const TCVQuantizer bounded(*colour, std::span<TRGB>(storage).first(3), 64);
        EXPECT_EQ(Hex(storage[3]), Hex(kUntouched));
        EXPECT_LT(bounded.GetRGBIndex(Rgb(255, 0, 0)), 3);
        const TCVQuantizer none(*colour, storage, 0);
        EXPECT_EQ(none.GetRGBIndex(Rgb(255, 0, 0)), 0);
    }
}

// Rows are read through the bitmap wherever it keeps them: every storage place gives the same palettes.
class QuantizerPlacesTest : public qm::test::BitmapTest
{
protected:
    ~QuantizerPlacesTest() override { cvgColorReductionAlgorithm = -1; }
};

TEST_F(QuantizerPlacesTest, EveryStoragePlaceGivesTheSamePalette)
{
    using qm::test::TPlace;
    const auto palettesOf = [](TCVBitmap& picture) {
        std::vector<uint32_t> all;
        for (const int32_t algorithm : {0, 1}) {
            cvgColorReductionAlgorithm = algorithm;
            std::vector<TRGB> palette(32);
            const TCVQuantizer quantizer(picture, palette, 32);
            const auto hex = Hex(palette, 32);
            all.insert(all.end(), hex.begin(), hex.end());
            all.push_back(static_cast<uint32_t>(quantizer.GetRGBIndex(Rgb(90, 30, 200))));
        }
        std::vector<TRGB> exact(2048);
        const TCVQuantizer quantizer(picture, exact, 2048);
        const auto hex = Hex(exact, 40 * 30);
        all.insert(all.end(), hex.begin(), hex.end());
        return all;
    };
    auto reference = qm::test::MakeBitmap(40, 30, qm::test::Gradient);
    const auto expected = palettesOf(*reference);
    for (const TPlace place : {TPlace::Fragments, TPlace::File, TPlace::Wrapped}) {
        TCVBitmap picture;
        qm::test::AllocateIn(picture, place, 40, 30, cv24RGB);
        ASSERT_TRUE(qm::test::IsIn(picture, place)) << qm::test::PlaceName(place);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                picture.SetPixels_cv24RGB(x, y, qm::test::Gradient(x, y));
        EXPECT_EQ(palettesOf(picture), expected) << qm::test::PlaceName(place);
    }
}

} // namespace
