// One frame of each region family of the transitions at 1920 x 1080 (bars, shreds, speckles, sweeps): the
// region built and the next picture drawn through it. A transition keeps 60 frames a second below 8 ms.
#include "core/base/random.h"
#include "qt_bench_main.h"
#include "view/transition_regions.h"
#include "view/transitions.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

struct TBenchFrames
{
    TBitmap Frame;
    TBitmap Next;
    TBitmap Prev;

    TBenchFrames()
    {
        for (TBitmap* b : {&Frame, &Next, &Prev}) {
            b->SetPixelFormat(pf24bit);
            b->SetSize(kWidth, kHeight);
        }
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = Next.ScanLine(y);
            for (int32_t x = 0; x < 3 * kWidth; ++x)
                row[x] = static_cast<uint8_t>(x ^ y);
        }
        Frame.GetCanvas()->SetStretchBltMode(HALFTONE);
    }
};

std::unique_ptr<TBenchFrames> gFrames;

void BM_RegionFamily(benchmark::State& state, TCVTransitionType type)
{
    if (!gFrames)
        gFrames = std::make_unique<TBenchFrames>();
    const TEffectProc proc = CVTransitionList[static_cast<size_t>(type) - 1].Proc;
    qm::RandomSeed(1);
    for (auto _ : state) {
        proc(*gFrames->Frame.GetCanvas(), gFrames->Prev, gFrames->Next, Rect(0, 0, kWidth, kHeight), 1, 37);
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_RegionFamily, Bars, cvttCrisscrossWipeFromBottomRight)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegionFamily, Shreds, cvttShreddedToCenter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegionFamily, Speckles, cvttSpeckledWipeFromLeft)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegionFamily, Sweeps, cvttSweepClockwise)->Unit(benchmark::kMillisecond);

// The regions alone, without the copy through them.
void BM_BuildRegion(benchmark::State& state, int32_t family)
{
    const int32_t px = 710;
    const int32_t py = 400;
    qm::RandomSeed(1);
    for (auto _ : state) {
        qm::TRegion r = family == 0   ? qm::BarsRegion(2 * px, 2 * py, kWidth, kHeight, 21, 1, 1)
                        : family == 1 ? qm::ShredsRegion(px, py, kWidth, kHeight, 4, 4)
                                      : qm::SpecklesRegion(px, py, kWidth, kHeight, 2, 0);
        benchmark::DoNotOptimize(r);
    }
}

BENCHMARK_CAPTURE(BM_BuildRegion, Bars, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildRegion, Shreds, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildRegion, Speckles, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] { gFrames.reset(); });
}
