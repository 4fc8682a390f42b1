// The neural-network quantiser: sampling factor, hand-traced learning steps and the exactness of its search.
#include "processing/convert/neural_quantizer.h"

#include "tests/processing/quantizer_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using qm::TCVNeuralQuantizer;
using qm::test::Grey;
using qm::test::Hex;
using qm::test::TPixelRows;

std::vector<TRGB> Learn(TPixelRows& rows, int32_t quality, int32_t ncol)
{
    std::vector<TRGB> palette(static_cast<size_t>(ncol));
    TCVNeuralQuantizer net(rows, palette, quality, ncol);
    return palette;
}

// A picture of Count black pixels, Width wide, with one white pixel at position White (row-major).
TPixelRows OneWhitePixel(int32_t width, int32_t count, int32_t white)
{
    return TPixelRows(width, count / width,
                      [=](int32_t x, int32_t y) { return Grey(y * width + x == white ? 255 : 0); });
}

TEST(NeuralSamplingFactor, QualityAndPictureSizeGiveTheFactor)
{
    struct Row
    {
        int64_t pixels;
        int32_t quality;
        int32_t factor;
    };
    const Row rows[] = {
        {100, 100, 1},
        {100, 0, 30},
        {100, 50, 15},
        {100, 1, 29},
        {100, 99, 1},
        // Outside 0..100 the formula would give 0 (104 to 106, a division by zero later) or run negative.
        {100, 104, 1},
        {100, 106, 1},
        {100, 200, 1},
        {100, -2, 30},
        {100, -50, 30},
        // Automatic: (pixels * 13 - 26000) / 148000 + 2, halves to even, within 1 .. 30.
        {1, -1, 1},
        {1999, -1, 1},
        {2000, -1, 2},
        {4096, -1, 2},
        {76000, -1, 8},   // 6.5 + 2: the half goes down to the even 6
        {224000, -1, 22}, // 19.5 + 2: the half goes up to the even 20
        {315000, -1, 29},
        {316000, -1, 30},
        {1000000000, -1, 30},
        {INT64_C(1) << 62, -1, 30},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TCVNeuralQuantizer::SamplingFactor(row.pixels, row.quality), row.factor)
            << row.pixels << " pixels, quality " << row.quality;
}

// One neuron follows the samples; with every pixel black but one, it ends at 0 unless the white pixel is
// the last sample, which moves it by alpha / 1024 of the way. Five pixels are walked in steps of 499
// wrapped by 5: 0, 4, 3, 2, 1; alpha is 1024, 990, 957, 926, 896 (it loses alpha div 30 after each sample).
TEST(NeuralLearning, TheWalkVisitsPixelsInPrimeStepsAndAlphaDecays)
{
    auto lastVisited = OneWhitePixel(5, 5, 1);
    // 4080 * 896 div 1024 = 3570; (3570 + 8) shr 4 = 223.
    EXPECT_EQ(Hex(Learn(lastVisited, 100, 1)[0]), 0xDFDFDFu);
    auto secondVisited = OneWhitePixel(5, 5, 4);
    EXPECT_EQ(Hex(Learn(secondVisited, 100, 1)[0]), 0x000000u);
}

// Quality 0 learns from one pixel in 30: 60 pixels give 2 samples, pixels 0 and 499 mod 60 = 19; alpha
// loses alpha div 39 (30 + 29 div 3), so the second sample moves the neuron by 998/1024 of the way.
TEST(NeuralLearning, QualityZeroSamplesOnePixelInThirty)
{
    auto sampled = OneWhitePixel(6, 60, 19);
    // 4080 * 998 div 1024 = 3976; (3976 + 8) shr 4 = 249.
    EXPECT_EQ(Hex(Learn(sampled, 0, 1)[0]), 0xF9F9F9u);
    auto skipped = OneWhitePixel(6, 60, 20);
    EXPECT_EQ(Hex(Learn(skipped, 0, 1)[0]), 0x000000u);
}

// The step is the first of 499, 491, 487 that does not divide three times the pixel count. With every pixel
// sampled the last one is (count - 1) * step mod count; alpha has then lost alpha div 30 once per 9 samples
// (delta = count div 100), 110 times.
TEST(NeuralLearning, TheStepSkipsPrimesThatDivideTheSampleLength)
{
    int32_t alpha = 1024;
    for (int i = 0; i < 110; ++i)
        alpha -= alpha / 30;
    const uint32_t level = static_cast<uint32_t>((4080 * alpha / 1024 + 8) >> 4);
    const uint32_t expected = level * 0x010101u;
    ASSERT_GT(level, 0u);

    auto step491 = OneWhitePixel(2, 998, 507); // 998 = 2 * 499: step 491, last pixel 491 * 997 mod 998
    EXPECT_EQ(Hex(Learn(step491, 100, 1)[0]), expected);
    auto step499 = OneWhitePixel(997, 997, 498); // last pixel 499 * 996 mod 997
    EXPECT_EQ(Hex(Learn(step499, 100, 1)[0]), expected);
}

// Two neurons start at 0 and 2048 (times 16). A black sample is won by neuron 0, whose bias drops to
// -32768 while neuron 1's rises to 32768 (each gained frequency div 1024 times 1024 = 32768). The grey-64
// sample (1024 per channel) is then equally near both: neuron 0 stays the nearest (the first wins ties),
// but the bias decides the winner: 3072 - (-32768 shr 12) = 3080 against 3072 - 8 = 3064, so neuron 1
// moves: 2048 - (2048 - 1024) * 990 div 1024 = 1058, which ends as (1058 + 8) shr 4 = 66.
TEST(NeuralLearning, BiasMakesTheSeldomWinningNeuronWin)
{
    TPixelRows rows(2, 1, [](int32_t x, int32_t) { return Grey(x == 0 ? 0 : 64); });
    EXPECT_EQ(Hex(Learn(rows, 100, 2), 2), (std::vector<uint32_t>{0x000000u, 0x424242u}));
}

// Sixteen neurons start at 256 i (times 16); radius 128 gives rad 2 and radius powers 262144 and 196608.
// One grey-100 sample (1600) is won by neuron 6 (1536), which moves onto it; neurons 5 and 7 move by
// 196608 / 262144 of the way: 1280 + 240 = 1520 and 1792 - 144 = 1648. Bytes: (v + 8) shr 4.
TEST(NeuralLearning, TheWinnersNeighboursMoveByTheRadiusPower)
{
    TPixelRows rows(1, 1, [](int32_t, int32_t) { return Grey(100); });
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 16; ++i)
        expected.push_back(16 * i * 0x010101u);
    expected[5] = 95 * 0x010101u;
    expected[6] = 100 * 0x010101u;
    expected[7] = 103 * 0x010101u;
    EXPECT_EQ(Hex(Learn(rows, 100, 16), 16), expected);
}

int32_t Distance(const TRGB& a, const TRGB& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The search starts at the green index and prunes by the green distance alone, which never exceeds the
// full distance, so it must find an entry at the least Manhattan distance for every colour.
TEST(NeuralSearch, FindsAnEntryAtTheLeastDistanceForEveryColour)
{
    TPixelRows rows(64, 64, qm::test::Gradient);
    for (const int32_t ncol : {1, 2, 7, 8, 16, 100, 256}) {
        std::vector<TRGB> palette(static_cast<size_t>(ncol));
        const TCVNeuralQuantizer net(rows, palette, -1, ncol);
        int32_t checked = 0;
        for (int32_t r = 0; r < 256; r += 15)
            for (int32_t g = 0; g < 256; g += 5)
                for (int32_t b = 0; b < 256; b += 15) {
                    const TRGB c = qm::test::Rgb(r, g, b);
                    const int32_t found = net.Search(b, g, r);
                    ASSERT_GE(found, 0);
                    ASSERT_LT(found, ncol);
                    int32_t least = 1000;
                    for (const TRGB& entry : palette)
                        least = std::min(least, Distance(c, entry));
                    ASSERT_EQ(Distance(c, palette[static_cast<size_t>(found)]), least)
                        << ncol << " colours, " << Hex(c);
                    ++checked;
                }
        for (const TRGB& entry : palette)
            EXPECT_EQ(Hex(palette[static_cast<size_t>(net.Search(entry.b, entry.g, entry.r))]), Hex(entry));
        EXPECT_GT(checked, 0);
    }
}

// The learnt palette of a fixed picture is fixed: the same bytes on every build (pinned after the traced
// steps above and the search check hold).
TEST(NeuralLearning, AFixedPictureGivesAFixedPalette)
{
    TPixelRows rows(64, 64, qm::test::Gradient);
    const auto automatic = Learn(rows, -1, 256);
    const auto best = Learn(rows, 100, 256);
    EXPECT_NE(qm::test::Fingerprint(automatic, 256), qm::test::Fingerprint(best, 256));
    EXPECT_EQ(qm::test::Fingerprint(automatic, 256), 3681628129u);
    EXPECT_EQ(qm::test::Fingerprint(best, 256), 7332156u);
    EXPECT_EQ(qm::test::Fingerprint(Learn(rows, 30, 16), 16), 4232029612u);
}

// Entries past the end of the caller's array are not written, however many neurons learn.
TEST(NeuralLearning, WritesNoFurtherThanThePalette)
{
    TPixelRows rows(16, 16, qm::test::Gradient);
    std::vector<TRGB> storage(8, Grey(7));
    const TCVNeuralQuantizer net(rows, std::span<TRGB>(storage).first(4), -1, 16);
    EXPECT_EQ(Hex(storage[4]), 0x070707u);
    EXPECT_EQ(Hex(storage[7]), 0x070707u);
    EXPECT_LT(net.Search(0, 0, 0), 16);
}

} // namespace
