// Automatic equalisation byte for byte and report for report against its earlier form kept in
// equalisation_reference.cpp, on 1, 2 and 6 threads, on pictures and rectangles that reach the edges and the block
// boundaries of the threaded pass.
#include "processing/tone/thresholds.h"

#include "equalisation_reference.h"
#include "processing/noise_picture.h"
#include "processing/reference_compare.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using qm::test::TFilterRun;
using qm::test::TPlace;

struct TEqualisationCompareSize
{
    int32_t W, H;
};

// 1 x 1, a single column and row, odd sizes, and heights over several blocks of rows.
constexpr TEqualisationCompareSize kEqualisationCompareSizes[] = {{1, 1}, {1, 9},   {9, 1},    {2, 2},
                                                                  {5, 5}, {37, 29}, {13, 230}, {70, 75}};

enum class TEqualisationCompareKind
{
    Noise,
    Grey,   // red = green = blue
    Flat,   // one level: every pixel in one histogram bin
    Banded, // a few levels in wide bands, so the means fall inside, below and above each level's span
};

void Paint(TCVBitmap& b, const TEqualisationCompareSize& s, TEqualisationCompareKind kind, uint32_t seed)
{
    qm::test::NoisePicture(b, s.W, s.H, seed, kind == TEqualisationCompareKind::Grey);
    if (kind == TEqualisationCompareKind::Flat || kind == TEqualisationCompareKind::Banded)
        for (int32_t y = 0; y < s.H; ++y)
            for (int32_t x = 0; x < s.W; ++x) {
                const auto level =
                    static_cast<uint8_t>(kind == TEqualisationCompareKind::Flat ? 77 : 60 * ((x / 3 + y / 2) % 4) + 20);
                b.SetPixels_cv24RGB(x, y, TRGB{level, static_cast<uint8_t>(level + 7), level});
            }
}

class EqualiseCompare : public qm::test::BitmapTest
{
protected:
    void Compare(TCVBitmap& source, const std::array<int32_t, 4>& r, TPlace place)
    {
        const auto run = [&](auto routine) {
            return qm::test::RunOnCopy(source, place, [&](TCVBitmap& b, const TCVProgressEvent& progress) {
                routine(b, r[0], r[1], r[2], r[3], progress, nullptr);
            });
        };
        const TFilterRun before = run(qm::test::reference::HistAutoEqualize);
        for (const int32_t threads : qm::test::kThreadCounts) {
            const qm::test::TThreadCount count(threads);
            const TFilterRun now = run(_HistAutoEqualize);
            EXPECT_EQ(now.Bytes, before.Bytes) << "threads " << threads;
            EXPECT_EQ(now.Progress, before.Progress) << "threads " << threads;
        }
    }
};

TEST_F(EqualiseCompare, SameBytesAndReportsAsBeforeOnEveryThreadCount)
{
    uint32_t seed = 5;
    for (const TEqualisationCompareSize& s : kEqualisationCompareSizes)
        for (const TEqualisationCompareKind kind : {TEqualisationCompareKind::Noise, TEqualisationCompareKind::Grey,
                                                    TEqualisationCompareKind::Flat, TEqualisationCompareKind::Banded}) {
            // The whole picture, an inner rectangle whose neighbourhoods read unchanged pixels around it, one
            // reaching past every side, a single row and a single column.
            const std::array<std::array<int32_t, 4>, 5> rects{{{0, 0, s.W, s.H},
                                                               {1, 2, s.W - 1, s.H - 1},
                                                               {-3, -2, s.W + 4, s.H + 1},
                                                               {0, s.H / 2, s.W, s.H / 2 + 1},
                                                               {s.W / 2, 0, s.W / 2 + 1, s.H}}};
            for (const auto& r : rects) {
                SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " kind " << static_cast<int>(kind) << " rect "
                                                << r[0] << "," << r[1] << "-" << r[2] << "," << r[3]);
                TCVBitmap source;
                Paint(source, s, kind, seed++);
                Compare(source, r, TPlace::Memory);
            }
        }
}

// Rows apart in fragments or in a file, and grey weights a program set out of the usual range (sums past 255, wider
// sums, a negative weight), give the same as before too.
TEST_F(EqualiseCompare, SameBytesInEveryStoragePlaceAndUnderUnusualWeights)
{
    const std::array<std::array<int32_t, 3>, 4> weights{{{21, 71, 8}, {90, 71, 8}, {300, 71, 8}, {-30, 120, 10}}};
    for (const auto& w : weights)
        for (const TPlace place : {TPlace::Memory, TPlace::Fragments, TPlace::File}) {
            SCOPED_TRACE(testing::Message() << "weights " << w[0] << "," << w[1] << "," << w[2] << " place "
                                            << qm::test::PlaceName(place));
            const qm::test::TGreyWeightsSet set(w);
            TCVBitmap source;
            Paint(source, {23, 81}, TEqualisationCompareKind::Noise, 11);
            Compare(source, {2, 1, 20, 80}, place);
        }
}

} // namespace
