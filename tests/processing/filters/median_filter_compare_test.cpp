// The sliding grey-histogram filter byte for byte and report for report against its earlier form kept in
// median_filter_reference.cpp, in each mode, on 1, 2 and 6 threads, with grey levels by rank and by the sliding
// histogram, on pictures that reach the margins, the ties of the colour choice, the bands of the threaded pass and
// several blocks of 32 centres.
#include "processing/filters/neighbourhood_filters.h"

#include "median_filter_reference.h"
#include "platform/base/cpu_features.h"
#include "processing/noise_picture.h"
#include "processing/reference_compare.h"
#include "processing/size_cases.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using qm::test::TFilterRun;
using qm::test::TPlace;

using TSize = qm::test::TPictureSize;

// Pictures the window just fits, odd sizes, and heights over many bands of rows. With the 5 x 5 window, 37 columns
// hold exactly one block of 32 centres and 36 one short of it; 70 and 150 end on a block that overlaps the one
// before.
constexpr TSize kSizes[] = {{1, 2}, {2, 1}, {5, 5}, {6, 7}, {37, 29}, {36, 9}, {13, 230}, {70, 75}, {150, 20}};

struct TWindow
{
    int32_t W, H;
};

// Small and one-sided windows, even sides (reaching div 2 either way), a tall one, and large ones whose counts
// come near and past what a byte holds.
constexpr TWindow kWindows[] = {{3, 3}, {1, 2}, {2, 1}, {4, 6}, {3, 9}, {15, 15}, {17, 17}};

enum class TKind
{
    Noise,
    Few, // a few colours: equal distances to the mean, so the first in raster order wins
    Flat,
};

void Paint(TCVBitmap& b, const TSize& s, TKind kind, uint32_t seed)
{
    qm::test::NoisePicture(b, s.W, s.H, seed, false);
    constexpr std::array<TRGB, 4> few{TRGB{10, 200, 30}, TRGB{30, 200, 10}, TRGB{250, 0, 0}, TRGB{0, 0, 250}};
    if (kind != TKind::Noise)
        for (int32_t y = 0; y < s.H; ++y)
            for (int32_t x = 0; x < s.W; ++x)
                b.SetPixels_cv24RGB(x, y, kind == TKind::Flat ? few[0] : few[qm::test::NoiseLevel(x, y, seed) % 4]);
}

struct TFilterSetting
{
    TCVMedFilType Mode;
    int32_t Threshold;
};

// The median with the usual threshold and with 0 (every pixel takes the colour choice), sharpening, edges.
constexpr TFilterSetting kFilterSettings[] = {
    {mfMedianFilter, 50}, {mfMedianFilter, 0}, {mfMedianFilter, 100}, {mfSharpen, 50}, {mfEdgeExtract, 40}};

// Run with the levels by rank allowed and not: without AVX2 both would take the sliding histogram.
class MedianCompare : public qm::test::BitmapTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam() && !qm::CpuHasAvx2())
            GTEST_SKIP() << "the processor has no AVX2: the levels by rank are never taken";
        qm::AllowVectorMedianLevels(GetParam());
    }
    void TearDown() override { qm::AllowVectorMedianLevels(true); }

    void Compare(TCVBitmap& source, const TWindow& w, TPlace place)
    {
        for (const TFilterSetting& s : kFilterSettings) {
            const auto run = [&](auto routine) {
                return qm::test::RunOnCopy(source, place, [&](TCVBitmap& b, const TCVProgressEvent& progress) {
                    routine(b, w.W, w.H, 60, 3, 70, s.Threshold, s.Mode, progress, nullptr);
                });
            };
            const TFilterRun before = run(qm::test::reference::MedianFilter);
            for (const int32_t threads : qm::test::kThreadCounts) {
                const qm::test::TThreadCount count(threads);
                EXPECT_TRUE(run(_CVMedianFilter) == before)
                    << "mode " << int{s.Mode} << " threshold " << s.Threshold << " threads " << threads;
            }
        }
    }
};

TEST_P(MedianCompare, SameBytesAndReportsAsBeforeOnEveryThreadCount)
{
    uint32_t seed = 9;
    const auto compare = [&](const TSize& s, TKind kind, const TWindow& w) {
        SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " kind " << static_cast<int>(kind) << " window " << w.W
                                        << "x" << w.H);
        TCVBitmap source;
        Paint(source, s, kind, seed++);
        Compare(source, w, TPlace::Memory);
    };
    // The usual window on every size and picture; the other windows on a square, a wide and a tall picture.
    for (const TSize& s : kSizes)
        for (const TKind kind : {TKind::Noise, TKind::Few, TKind::Flat})
            compare(s, kind, {5, 5});
    for (const TSize& s : {TSize{6, 7}, TSize{37, 29}, TSize{13, 230}, TSize{150, 20}})
        for (const TKind kind : {TKind::Noise, TKind::Few})
            for (const TWindow& w : kWindows)
                compare(s, kind, w);
}

TEST_P(MedianCompare, SameBytesInEveryStoragePlace)
{
    for (const TPlace place : {TPlace::Fragments, TPlace::File}) {
        SCOPED_TRACE(qm::test::PlaceName(place));
        TCVBitmap source;
        Paint(source, {23, 81}, TKind::Noise, 4);
        Compare(source, {5, 5}, place);
    }
}

INSTANTIATE_TEST_SUITE_P(LevelsByRank, MedianCompare, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Allowed" : "Refused"; });

} // namespace
