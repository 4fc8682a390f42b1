// The horizontal differencing loops byte for byte against their earlier forms kept in tiff_predictor_reference.cpp,
// on rows of every sample count the reader and writer take, one pixel and odd widths, noise and flat rows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codecs/compression/tiff_predictor.h"
#include "tiff_predictor_reference.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Noise, or a flat row with a step, so that sums wrap and stay.
TBytes Row(size_t Bytes, bool Flat, uint32_t Seed)
{
    // The fixed seed gives the same noise on every run, and a longer row with the same seed begins
    // with the bytes of a shorter one. Flat rows ignore the generator; adding 200 to 200 gives
    // 400, which leaves 144 in a byte.
    std::mt19937 random(Seed);
    TBytes row(Bytes);
    for (size_t i = 0; i < Bytes; ++i)
        row[i] = Flat ? static_cast<uint8_t>(i < Bytes / 2 ? 200 : 7) : static_cast<uint8_t>(random());
    return row;
}

// A width of 1 gives a pixel without a left neighbour.
constexpr int32_t kWidths[] = {1, 2, 3, 17, 1001};

TEST(TiffPredictorCompare, UndoingGivesTheSameRows)
{
    for (const int32_t width : kWidths)
        for (const bool flat : {false, true}) {
            for (int32_t samples = 1; samples <= 6; ++samples) {
                const TBytes row = Row(static_cast<size_t>(width * samples), flat, static_cast<uint32_t>(width));
                // Both functions work in place, so each gets its own copy of the row.
                TBytes current = row, reference = row;
                qm::tiff::UndoDifferences8(current.data(), width, samples);
                qm::test::reference::UndoDifferences8(reference.data(), width, samples);
                EXPECT_EQ(current, reference) << "8-bit, width " << width << ", samples " << samples;
            }
            for (const int32_t samples : {1, 3, 4})
                for (const bool little : {false, true}) {
                    // Two bytes per sample. The seed is fixed, so both byte orders are tried on
                    // the same bytes.
                    const TBytes row = Row(static_cast<size_t>(2 * width * samples), flat, 99);
                    TBytes current = row, reference = row;
                    qm::tiff::UndoDifferences16(current.data(), width, samples, little);
                    qm::test::reference::UndoDifferences16(reference.data(), width, samples, little);
                    EXPECT_EQ(current, reference)
                        << "16-bit, width " << width << ", samples " << samples << ", little " << little;
                }
        }
}

TEST(TiffPredictorCompare, DifferencingGivesTheSameRowsAndUndoes)
{
    for (const int32_t width : kWidths)
        for (const bool flat : {false, true})
            for (int32_t samples = 1; samples <= 6; ++samples) {
                const TBytes row = Row(static_cast<size_t>(width * samples), flat, static_cast<uint32_t>(samples));
                TBytes current = row;
                qm::tiff::DifferenceRow8(current.data(), width, samples);
                const std::string name = "width " + std::to_string(width) + ", samples " + std::to_string(samples);
                // The reference differencing handles three samples only and takes a byte count
                // instead of a width. The other sample counts are checked by the undo below.
                if (samples == 3) {
                    TBytes reference = row;
                    qm::test::reference::DifferenceRgbRow(reference.data(), reference.size());
                    EXPECT_EQ(current, reference) << name;
                }
                // The first pixel has nothing to its left and is stored as it is.
                EXPECT_EQ(current[0], row[0]) << name;
                // Undone with the reference rather than the current code, so that matching
                // mistakes in the current pair cannot cancel out.
                qm::test::reference::UndoDifferences8(current.data(), width, samples);
                EXPECT_EQ(current, row) << name;
            }
}

} // namespace
