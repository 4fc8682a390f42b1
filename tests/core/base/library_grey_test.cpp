// Rows of library greys against LibraryGrey pixel by pixel, under weights that take each width of sums, at the
// edges between them, and past the usual range.
#include "core/base/library_grey.h"

#include "core/grey_weights_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Every corner of the colour cube and a spread of colours between, in a row long enough for the wide loops and
// with a tail they leave over.
std::vector<TRGB> Colours()
{
    std::vector<TRGB> colours;
    for (const uint8_t r : {0, 255})
        for (const uint8_t g : {0, 255})
            for (const uint8_t b : {0, 255})
                colours.push_back(TRGB{b, g, r});
    uint32_t state = 7;
    while (colours.size() < 301) {
        state = state * 1664525u + 1013904223u;
        colours.push_back(TRGB{static_cast<uint8_t>(state >> 8), static_cast<uint8_t>(state >> 16),
                               static_cast<uint8_t>(state >> 24)});
    }
    return colours;
}

TEST(LibraryGreyRows, MatchTheLibraryGreyUnderEveryWeights)
{
    const std::array<std::array<int32_t, 3>, 9> weights{{
        {21, 71, 8},                          // the usual weights
        {0, 0, 0},                            // every grey 0
        {90, 71, 96},                         // sums up to 257 x 255, the widest 16-bit sum
        {90, 71, 97},                         // one more: 32-bit sums
        {300, 71, 8},                         // greys far past 255
        {65535, 1, 1},                        // the largest weight 32-bit sums take
        {65536, 1, 1},                        // 64-bit sums
        {-30, 120, 10},                       // a negative weight: greys below 0
        {2000000000, 2000000000, 2000000000}, // sums past 32 bits
    }};
    const std::vector<TRGB> colours = Colours();
    const auto count = static_cast<int32_t>(colours.size());
    for (const auto& w : weights) {
        SCOPED_TRACE(testing::Message() << "weights " << w[0] << "," << w[1] << "," << w[2]);
        const qm::test::TGreyWeightsSet set(w);
        const qm::TGreyWeights greys;
        std::vector<uint8_t> wrapped(colours.size());
        std::vector<uint8_t> levels(colours.size());
        greys.WrappedGreys(colours.data(), wrapped.data(), count);
        greys.LevelGreys(colours.data(), levels.data(), count);
        for (size_t i = 0; i < colours.size(); ++i) {
            const int32_t expected = qm::LibraryGrey(colours[i]);
            ASSERT_EQ(greys.Of(colours[i]), expected) << i;
            ASSERT_EQ(wrapped[i], static_cast<uint8_t>(expected)) << i;
            ASSERT_EQ(levels[i], std::clamp(expected, 0, 255)) << i;
            ASSERT_EQ(greys.Level(colours[i]), levels[i]) << i;
        }
    }
}

} // namespace
