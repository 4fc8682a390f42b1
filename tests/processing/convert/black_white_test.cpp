// Black-and-white conversion: the ordered dither with its almost-white rule, the fixed, mean and maximum-entropy
// thresholds over every format, progress, and the grey histogram.
#include "processing/convert/black_white.h"

#include "core/bitmap/bitmap.h"
#include "core/pixel_format_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Builds tiny pictures in memory, runs the black-and-white routines on them and compares the
// outcome with bit strings or counts worked out by hand. Flat and Levels make the sources;
// Threshold sends one through _ConvertToBWThresholdEx into a fresh cv1g picture, and Bits turns a
// row of it into text, a set bit being white. ReferenceMaxEntropy computes the expected automatic
// threshold apart from the routine under test. Where progress does not matter, a TProgressRec
// without a handler is passed.
std::unique_ptr<TCVBitmap> Flat(int32_t width, int32_t height, uint8_t v)
{
    auto b = std::make_unique<TCVBitmap>(width, height, cv24RGB);
    for (int32_t y = 0; y < height; ++y)
        std::memset(b->GetScanLine(y), v, static_cast<size_t>(width) * 3);
    return b;
}

// A one-row cv8g picture of the given levels.
std::unique_ptr<TCVBitmap> Levels(const std::vector<uint8_t>& levels)
{
    auto b = std::make_unique<TCVBitmap>(static_cast<int32_t>(levels.size()), 1, cv8g);
    std::memcpy(b->GetScanLine(0), levels.data(), levels.size());
    return b;
}

std::string Bits(TCVBitmap& b, int32_t y)
{
    std::string s;
    for (int32_t x = 0; x < b.GetWidth(); ++x)
        s += b.GetPixels_cv1g(x, y) ? '1' : '0';
    return s;
}

// Thresholds a picture into a new cv1g picture of its size.
std::string Threshold(TCVBitmap& source, int32_t threshold)
{
    // The destination needs the source's size and the cv1g format beforehand, because the routine
    // leaves a picture of any other shape untouched.
    TCVBitmap bw(source.GetWidth(), source.GetHeight(), cv1g);
    TProgressRec quiet;
    _ConvertToBWThresholdEx(source, bw, threshold, quiet);
    // Only row 0 is returned, so sources passed here are one row high.
    return Bits(bw, 0);
}

// The maximum-entropy search as written, its best score starting at 0.
int32_t ReferenceMaxEntropy(const std::vector<uint8_t>& levels)
{
    std::vector<double> p(256, 0.0);
    for (uint8_t v : levels)
        p[v] += 1.0;
    for (double& q : p)
        q /= static_cast<double>(levels.size());
    // Entropy of the whole histogram in natural units. Empty levels are skipped because 0 x log(0)
    // is NaN and would spoil the sum.
    double total = 0;
    for (double q : p)
        if (q != 0)
            total -= q * std::log(q);
    // -2 remains when no split scores above 0.
    int32_t threshold = -2;
    double best = 0;
    // A threshold t puts the levels 0 to t - 1 on the black side and t to 255 on the white side.
    for (int t = 1; t < 256; ++t) {
        double below = 0;
        double hb = 0;
        for (int i = 0; i < t; ++i) {
            below += p[static_cast<size_t>(i)];
            if (p[static_cast<size_t>(i)] > 0)
                hb -= p[static_cast<size_t>(i)] * std::log(p[static_cast<size_t>(i)]);
        }
        // A split with nothing on one side is skipped; it would divide by zero and take the
        // logarithm of zero.
        if (below > 0 && below < 1) {
            const double score = std::log(below - below * below) + hb / below + (total - hb) / (1 - below);
            // The strict comparison keeps the lowest t among equal scores, and a score of exactly
            // 0 never counts.
            if (score > best) {
                best = score;
                threshold = t;
            }
        }
    }
    return threshold;
}

} // namespace

TEST(BlackWhite, OrderedDitherKeepsAlmostWhitePixelsWhite)
{
    // 251 lies just inside the almost-white range and 250, below, just outside it, so the pair
    // pins down the limit.
    const auto light = Flat(8, 8, 251);
    TProgressRec quiet;
    _ConvertToBWOrdered(*light, quiet);
    ASSERT_EQ(light->GetPixelFormat(), cv1g);
    for (int32_t y = 0; y < 8; ++y)
        EXPECT_EQ(Bits(*light, y), "11111111");

    // Grey 250 gives level 62: black where the table holds 62 (x 3, y 4) or 63 (x 7, y 0).
    const auto grey = Flat(8, 8, 250);
    // A cell is black when its table entry is at or above the pixel's level, so entry 62 blackens
    // level 62 too.
    _ConvertToBWOrdered(*grey, quiet);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(grey->GetPixels_cv1g(x, y), !((x == 3 && y == 4) || (x == 7 && y == 0))) << x << ", " << y;
}

TEST(BlackWhite, OrderedAndThresholdLeaveOtherFormatsAndReportRows)
{
    // Unlike _ConvertToBWThresholdEx, these two routines work in place and pass over a cv8g
    // picture without changing it.
    const auto grey = Levels({1, 2});
    TProgressRec quiet;
    _ConvertToBWOrdered(*grey, quiet);
    _ConvertToBWThreshold(*grey, 1, quiet);
    EXPECT_EQ(grey->GetPixelFormat(), cv8g);

    std::vector<int32_t> reports;
    TProgressRec progress;
    progress.OnProgress = [&reports](TObject*, int32_t per) { reports.push_back(per); };
    const auto picture = Flat(1, 2, 0);
    _ConvertToBWThreshold(*picture, 128, progress);
    EXPECT_EQ(picture->GetPixelFormat(), cv1g);
    // The divisor is the height plus a half, 2 + 0.5, so the rows themselves never report 100.
    EXPECT_EQ(reports, (std::vector<int32_t>{40, 80})) << "100 / 2.5 per row";
    reports.clear();
    // A new picture is needed because the first one has already become cv1g.
    const auto other = Flat(1, 2, 0);
    _ConvertToBWOrdered(*other, progress);
    EXPECT_EQ(reports, (std::vector<int32_t>{40, 80}));
}

TEST(BlackWhite, FixedThresholdSplitsAtTheGreyAndOtherNegativesMakeWhite)
{
    const auto picture = Levels({127, 128, 0, 255});
    // A grey equal to the threshold is white: 127 gives 0 and 128 gives 1.
    EXPECT_EQ(Threshold(*picture, 128), "0101");
    EXPECT_EQ(Threshold(*picture, 0), "1111");
    EXPECT_EQ(Threshold(*picture, -5), "1111");
    // 256 is above the highest grey, so even 255 turns black.
    EXPECT_EQ(Threshold(*picture, 256), "0000");
}

TEST(BlackWhite, EveryFormatIsJudgedByItsGrey)
{
    // Two pixels each, greys 127 and 128 (judged against 128 they give "01").
    const struct
    {
        TCVPixelFormat format;
        // The raw bytes of the row. The cv16g words are 0x7FFF and 0x8000 with the low byte first;
        // rounding 0x7FFF up would give 128 and lose the difference that taking the high byte
        // keeps.
        std::vector<uint8_t> row;
    } cases[] = {
        {cv8g, {127, 128}},
        {cv16g, {0xFF, 0x7F, 0x00, 0x80}}, // the high bytes
        {cv24RGB, {127, 127, 127, 128, 128, 128}},
        {cv32RGB, {127, 127, 127, 0, 128, 128, 128, 0}},
        {cv48RGB, {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80}},
        {cvCMYK, {127, 127, 127, 255, 128, 128, 128, 255}}, // no ink but 127 or 128 of each
    };
    for (const auto& c : cases) {
        TCVBitmap b(2, 1, c.format);
        std::memcpy(b.GetScanLine(0), c.row.data(), c.row.size());
        EXPECT_EQ(Threshold(b, 128), "01") << int{c.format};
    }
    TCVBitmap palette(2, 1, cv8p);
    // The indices 4 and 5 are both far below 128, so judging them instead of their palette colours
    // would give "00".
    palette.GetScanLine(0)[0] = 4;
    palette.GetScanLine(0)[1] = 5;
    palette.SetPalette(4, TRGB{127, 127, 127});
    palette.SetPalette(5, TRGB{128, 128, 128});
    EXPECT_EQ(Threshold(palette, 128), "01");
    // Float samples: trunc(f x 255), not wrapped: 0.5 gives 127, 1.5 gives 382; NaN gives 0.
    TCVBitmap floats(3, 1, cv32f);
    const float samples[3] = {0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
    std::memcpy(floats.GetScanLine(0), samples, sizeof samples);
    EXPECT_EQ(Threshold(floats, 128), "010");
    // 382 still passes a threshold of 300, so the level is not clamped to 255; wrapped to a byte
    // it would be 126 and fail both checks.
    EXPECT_EQ(Threshold(floats, 300), "010");
}

TEST(BlackWhite, AOneBitSourceIsCopiedAsItIs)
{
    TCVBitmap source(5, 1, cv1g);
    // 0xA8 is 10101000, leftmost pixel in the top bit, and the five pixels take its first five
    // bits.
    source.GetScanLine(0)[0] = 0xA8;
    TCVBitmap dest(5, 1, cv1g);
    TProgressRec quiet;
    _ConvertToBWThresholdEx(source, dest, 200, quiet);
    EXPECT_EQ(Bits(dest, 0), "10101");
}

TEST(BlackWhite, ADestinationOfAnotherSizeOrFormatIsLeftAlone)
{
    const auto source = Levels({0, 255});
    TProgressRec quiet;
    TCVBitmap narrow(1, 1, cv1g);
    // The bit is set beforehand because the source's first pixel is black: any conversion would
    // clear it.
    narrow.GetScanLine(0)[0] = 0x80;
    _ConvertToBWThresholdEx(*source, narrow, 128, quiet);
    EXPECT_EQ(narrow.GetScanLine(0)[0], 0x80);
    TCVBitmap grey(2, 1, cv8g);
    grey.Fill(9);
    _ConvertToBWThresholdEx(*source, grey, 128, quiet);
    EXPECT_EQ(grey.GetScanLine(0)[1], 9);
}

TEST(BlackWhite, MeanThresholdIsTheGreyOfTheMeanColour)
{
    // Mean colour (132, 10, 15): grey 36; greys 53 and 18.
    TCVBitmap b(2, 1, cv24RGB);
    // Bytes run blue, green, red, so the first pixel is pure red. The mean red is 265 / 2, cut to
    // 132.
    const uint8_t row[6] = {0, 0, 255, 30, 20, 10};
    std::memcpy(b.GetScanLine(0), row, 6);
    EXPECT_EQ(Threshold(b, kBWThresholdMean), "10");
}

TEST(BlackWhite, MaxEntropyThresholdFollowsTheSearchWhereAScoreIsPositive)
{
    // In the first picture the splits at 11, 61 and 201 score about 0.96, 1.17 and 1.06, so 61
    // wins and the five pixels up to level 60 turn black.
    const std::vector<std::vector<uint8_t>> pictures = {
        {10, 10, 10, 60, 60, 200, 200, 200, 200, 250},
        {0, 30, 30, 30, 90, 90, 180, 181, 182, 255, 255, 255},
    };
    for (const auto& levels : pictures) {
        const int32_t t = ReferenceMaxEntropy(levels);
        ASSERT_GT(t, 0) << "a picture with a positive score";
        std::string expected;
        for (uint8_t v : levels)
            expected += v < t ? '0' : '1';
        const auto picture = Levels(levels);
        EXPECT_EQ(Threshold(*picture, kBWThresholdMaxEntropy), expected) << "threshold " << t;
    }
}

TEST(BlackWhite, MaxEntropyKeepsTwoEqualLevelsApart)
{
    // Every split of two equally frequent levels scores exactly 0; the best split still separates them rather
    // than leaving every pixel white.
    const auto picture = Levels({0, 255, 0, 255});
    // Each half has weight 0.5, so the score is log(0.25) + log(2) + log(2) = 0, which the
    // reference does not accept.
    ASSERT_EQ(ReferenceMaxEntropy({0, 255, 0, 255}), -2);
    EXPECT_EQ(Threshold(*picture, kBWThresholdMaxEntropy), "0101");
    // One level has no split at all.
    const auto flat = Levels({40, 40});
    EXPECT_EQ(Threshold(*flat, kBWThresholdMaxEntropy), "11");
}

TEST(BlackWhite, GreyHistogramCountsEveryPixelWithinTheLevels)
{
    std::array<uint32_t, 256> counts{};
    counts.fill(7);
    // Ten pixels use only two bits of the second byte; counting its six padding bits would make
    // counts[0] 8. One-bit pixels count at levels 0 and 1, not 0 and 255.
    TCVBitmap bits(10, 1, cv1g);
    bits.GetScanLine(0)[0] = 0xFF;
    bits.GetScanLine(0)[1] = 0x00;
    _GetGrayHistogram(bits, counts);
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(counts[1], 8u);
    EXPECT_EQ(counts[2], 0u) << "cleared first";

    // Float samples beyond 0..1 count at the nearer end.
    TCVBitmap floats(4, 1, cv32f);
    // Here 2.0 is clamped to 255, unlike in thresholding, where levels above 255 are kept.
    const float samples[4] = {-3.0f, 2.0f, 0.5f, std::numeric_limits<float>::infinity()};
    std::memcpy(floats.GetScanLine(0), samples, sizeof samples);
    _GetGrayHistogram(floats, counts);
    EXPECT_EQ(counts[0], 2u); // -3 and infinity (no level)
    EXPECT_EQ(counts[255], 1u);
    EXPECT_EQ(counts[127], 1u);

    TCVBitmap grey16(2, 1, cv16g);
    // Both words share the high byte 0x12, which alone selects the level.
    const uint16_t words[2] = {0x1234, 0x12FF};
    std::memcpy(grey16.GetScanLine(0), words, sizeof words);
    _GetGrayHistogram(grey16, counts);
    EXPECT_EQ(counts[0x12], 2u);
}
