// Glyph coverage stored into 24- and 32-bit rows, through the vector blocks and through the plain loop, against the
// blend written out pixel by pixel: every coverage over every pair of channel values, unsmoothed coverage, bare runs
// and the rows' ragged ends.
#include "platform/gfx/coverage_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kFourthByte = 0x77;

// The blend as the pixel-by-pixel drawing always did it.
uint8_t Blend(int Below, int Ink, int Alpha)
{
    return static_cast<uint8_t>((Below * (255 - Alpha) + Ink * Alpha + 127) / 255);
}

// Pixels of Bytes each, their channels Below(i) and their fourth byte kFourthByte.
template <typename BelowOf>
std::vector<uint8_t> RowOf(size_t Count, size_t Bytes, BelowOf Below)
{
    std::vector<uint8_t> row(Count * Bytes);
    for (size_t i = 0; i < Count; ++i) {
        for (size_t c = 0; c < 3; ++c)
            row[i * Bytes + c] = Below(i, c);
        if (Bytes == 4)
            row[i * Bytes + 3] = kFourthByte;
    }
    return row;
}

// What storing Alpha over Row must leave.
std::vector<uint8_t> Expected(std::vector<uint8_t> Row, const std::vector<uint8_t>& Alpha, size_t Bytes, TRGBQuad Ink,
                              bool Smooth)
{
    const uint8_t ink[3] = {Ink.rgbBlue, Ink.rgbGreen, Ink.rgbRed};
    for (size_t i = 0; i < Alpha.size(); ++i) {
        const int a = Alpha[i];
        if (a == 0 || (!Smooth && a < 128))
            continue;
        uint8_t* p = Row.data() + i * Bytes;
        for (size_t c = 0; c < 3; ++c)
            p[c] = Smooth ? Blend(p[c], ink[c], a) : ink[c];
        if (Bytes == 4)
            p[3] = 0;
    }
    return Row;
}

struct TWay
{
    size_t Bytes;
    bool Vectors;
};
constexpr TWay kWays[] = {{3, true}, {3, false}, {4, true}, {4, false}};

TEST(CoverageStore, EveryCoverageBlendsEveryPairOfChannelValuesAsThePixelByPixelBlend)
{
    // Pixel i lies over i % 256 in every channel, under coverage (i / 256 + i) % 256: each run of 256 pixels
    // pairs every value below with one coverage, neighbours differ in both, and the 65536 pixels hold every pair.
    // The three channels take their ink values from three thirds of the range, so every ink value is tried.
    constexpr size_t kPixels = 65536;
    std::vector<uint8_t> alpha(kPixels);
    for (size_t i = 0; i < kPixels; ++i)
        alpha[i] = static_cast<uint8_t>(i / 256 + i);
    for (const TWay way : kWays) {
        const std::vector<uint8_t> below =
            RowOf(kPixels, way.Bytes, [](size_t i, size_t) { return static_cast<uint8_t>(i); });
        for (int k = 0; k < 86; ++k) {
            const TRGBQuad ink{static_cast<uint8_t>(k), static_cast<uint8_t>(k + 86), static_cast<uint8_t>(k + 172), 0};
            std::vector<uint8_t> row = below;
            qm::TCoverageStore(ink, static_cast<int32_t>(way.Bytes), true, way.Vectors)
                .Row(row.data(), alpha.data(), kPixels);
            ASSERT_EQ(row, Expected(below, alpha, way.Bytes, ink, true))
                << way.Bytes << " bytes, vectors " << way.Vectors << ", ink " << k;
        }
    }
}

TEST(CoverageStore, RowsOfEveryLengthAndPlaceKeepBarePixelsAndSetHalfCoveredOnesUnsmoothed)
{
    // Coverage in runs: bare stretches longer and shorter than a vector block, full, faint and just under and at
    // half coverage, so that rows cut anywhere in it start and end inside blocks of every kind.
    std::vector<uint8_t> pattern;
    for (const auto& [value, run] : std::vector<std::pair<uint8_t, size_t>>{
             {0, 21}, {255, 3}, {127, 2}, {128, 1}, {0, 9}, {1, 1}, {0, 40}, {200, 5}, {0, 16}, {90, 7}, {0, 3}})
        pattern.insert(pattern.end(), run, value);
    const TRGBQuad ink{10, 200, 90, 0};
    for (const TWay way : kWays)
        for (const bool smooth : {true, false})
            for (size_t start = 0; start < 20; ++start)
                for (size_t count = 0; start + count <= pattern.size(); count += 7) {
                    const std::vector<uint8_t> alpha(pattern.begin() + static_cast<ptrdiff_t>(start),
                                                     pattern.begin() + static_cast<ptrdiff_t>(start + count));
                    const std::vector<uint8_t> below = RowOf(count, way.Bytes, [](size_t i, size_t c) {
                        return static_cast<uint8_t>(i * 37 + c * 101 + 13);
                    });
                    std::vector<uint8_t> row = below;
                    qm::TCoverageStore(ink, static_cast<int32_t>(way.Bytes), smooth, way.Vectors)
                        .Row(row.data(), alpha.data(), static_cast<int64_t>(count));
                    ASSERT_EQ(row, Expected(below, alpha, way.Bytes, ink, smooth))
                        << way.Bytes << " bytes, vectors " << way.Vectors << ", smooth " << smooth << ", from " << start
                        << ", " << count << " pixels";
                }
}

} // namespace
