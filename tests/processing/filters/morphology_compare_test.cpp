// Grey-level morphology byte for byte and report for report against its earlier form kept in
// morphology_reference.cpp, on 1, 2 and 6 threads, on pictures that reach the edges, the ties and the block
// boundaries of the threaded passes.
#include "processing/filters/morphology.h"

#include "morphology_reference.h"
#include "processing/noise_picture.h"
#include "processing/reference_compare.h"
#include "processing/size_cases.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using qm::test::TFilterRun;
using qm::test::TPlace;

enum class TMorphPicture
{
    Noise,
    Ties, // few greys, each from several colours, so the tie rule picks the colour
    Flat,
};

// Colours grouped by equal library grey under the default weights: 0, 100, 254 and 255.
constexpr std::array<TRGB, 8> kTiePalette{TRGB{0, 0, 0},       TRGB{0, 1, 0},      TRGB{4, 0, 1},
                                          TRGB{100, 100, 100}, TRGB{110, 103, 90}, TRGB{255, 255, 254},
                                          TRGB{255, 254, 255}, TRGB{255, 255, 255}};

void Paint(TCVBitmap& b, int32_t w, int32_t h, TMorphPicture kind, uint32_t seed)
{
    qm::test::NoisePicture(b, w, h, seed, false);
    if (kind == TMorphPicture::Noise)
        return;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.SetPixels_cv24RGB(x, y,
                                kind == TMorphPicture::Flat ? kTiePalette[seed % 2 == 0 ? 0 : 7]
                                                            : kTiePalette[qm::test::NoiseLevel(x, y, seed) % 8]);
}

using TSize = qm::test::TPictureSize;

// 1 x 1, a single column and row, odd sizes, and heights over several blocks of rows so that 6 threads share them.
constexpr TSize kMorphSizes[] = {{1, 1}, {1, 9}, {9, 1}, {5, 5}, {37, 29}, {13, 230}, {70, 75}};

TEST(MorphTiePalette, GroupsShareTheirGrey)
{
    EXPECT_EQ(qm::LibraryGrey(kTiePalette[1]), 0);
    EXPECT_EQ(qm::LibraryGrey(kTiePalette[2]), 0);
    EXPECT_EQ(qm::LibraryGrey(kTiePalette[4]), 100);
    EXPECT_EQ(qm::LibraryGrey(kTiePalette[5]), 254);
    EXPECT_EQ(qm::LibraryGrey(kTiePalette[6]), 254);
}

class MorphCompare : public qm::test::BitmapTest
{
protected:
    // Every op and thread count on one picture and rectangle, against the earlier form.
    void Compare(TCVBitmap& source, int32_t winSize, std::array<int32_t, 4> r, TPlace place)
    {
        for (int32_t op = 0; op < 4; ++op) {
            const auto run = [&](auto routine) {
                return qm::test::RunOnCopy(source, place, [&](TCVBitmap& b, const TCVProgressEvent& progress) {
                    routine(b, winSize, op, r[0], r[1], r[2], r[3], progress, nullptr);
                });
            };
            const TFilterRun before = run(qm::test::reference::MorphFilter);
            for (const int32_t threads : qm::test::kThreadCounts) {
                const qm::test::TThreadCount count(threads);
                EXPECT_TRUE(run(_MorphFilter) == before) << "op " << op << " threads " << threads;
            }
        }
    }
};

TEST_F(MorphCompare, SameBytesAndReportsAsBeforeOnEveryThreadCount)
{
    uint32_t seed = 3;
    for (const TSize& s : kMorphSizes)
        for (const TMorphPicture kind : {TMorphPicture::Noise, TMorphPicture::Ties, TMorphPicture::Flat})
            for (const int32_t winSize : {1, 2, 17}) {
                const std::array<std::array<int32_t, 4>, 3> rects{
                    {{0, 0, s.W, s.H}, {1, 2, s.W - 1, s.H - 1}, {-3, -2, s.W + 4, s.H + 1}}};
                for (const auto& r : rects) {
                    SCOPED_TRACE(testing::Message()
                                 << s.W << "x" << s.H << " kind " << static_cast<int>(kind) << " window " << winSize
                                 << " rect " << r[0] << "," << r[1] << "-" << r[2] << "," << r[3]);
                    TCVBitmap source;
                    Paint(source, s.W, s.H, kind, seed++);
                    Compare(source, winSize, r, TPlace::Memory);
                }
            }
}

// Rows apart in fragments or in a file, and grey weights a program set out of the usual range (sums past 255
// wrap to a byte, wider sums, a negative weight) give the same as before too.
TEST_F(MorphCompare, SameBytesInEveryStoragePlaceAndUnderUnusualWeights)
{
    const std::array<std::array<int32_t, 3>, 4> weights{{{21, 71, 8}, {90, 71, 8}, {300, 71, 8}, {-30, 120, 10}}};
    for (const auto& w : weights)
        for (const TPlace place : {TPlace::Memory, TPlace::Fragments, TPlace::File}) {
            SCOPED_TRACE(testing::Message() << "weights " << w[0] << "," << w[1] << "," << w[2] << " place "
                                            << qm::test::PlaceName(place));
            const qm::test::TGreyWeightsSet set(w);
            TCVBitmap source;
            Paint(source, 23, 81, TMorphPicture::Noise, 11);
            Compare(source, 1, {0, 0, 23, 81}, place);
        }
}

} // namespace
