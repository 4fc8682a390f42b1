// Neighbourhood filter speed on a 4000 x 3000 cv24RGB picture, one thread: the Gaussian blur of radius 5, the
// 3x3 "Blur" kernel, a 5 x 5 median, and sharpening with a neighbourhood of 5 and of the whole picture (the
// window's sums slide, so both take about as long).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "bench_picture.h"
#include "core/bitmap/bitmap.h"
#include "processing/filters/blur.h"
#include "processing/filters/convolution.h"
#include "processing/filters/filter_registry.h"
#include "processing/filters/neighbourhood_filters.h"

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// A fresh copy of the painted picture for each run, made outside the timing.
class TPictures
{
public:
    TPictures()
    {
        Prepare(FSource);
        qm::bench::PaintNoisyGradients(FSource);
        Prepare(FWork);
    }
    TCVBitmap& Fresh()
    {
        for (int32_t y = 0; y < kHeight; ++y)
            std::copy_n(FSource.GetScanLine(y), kWidth * 3, FWork.GetScanLine(y));
        return FWork;
    }

private:
    static void Prepare(TCVBitmap& b) { qm::bench::AllocateInMemory(b, kWidth, kHeight, cv24RGB); }
    TCVBitmap FSource;
    TCVBitmap FWork;
};

TPictures& Pictures()
{
    static TPictures pictures;
    return pictures;
}

template <typename F>
void Run(benchmark::State& state, F filter)
{
    for (auto _ : state) {
        state.PauseTiming();
        TCVBitmap& picture = Pictures().Fresh();
        state.ResumeTiming();
        filter(picture);
        benchmark::DoNotOptimize(picture.GetScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_GaussianBlur5(benchmark::State& state)
{
    Run(state, [](TCVBitmap& b) { _CVGBlur(b, 5.0); });
}

void BM_ApplyFilterBlur(benchmark::State& state)
{
    const TGraphFilter blur{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 9};
    Run(state, [&](TCVBitmap& b) {
        TProgressRec progress;
        _ApplyFilter(b, blur, 0, 0, kWidth, kHeight, progress);
    });
}

void BM_Median5x5(benchmark::State& state)
{
    Run(state, [](TCVBitmap& b) { _CVMedianFilter(b, 5, 5, 50, 1, 50, 50, mfMedianFilter); });
}

// Argument: the neighbourhood.
void BM_Sharpen(benchmark::State& state)
{
    const auto neighbourhood = static_cast<int32_t>(state.range(0));
    Run(state, [neighbourhood](TCVBitmap& b) { _Sharpen(b, 0, 0, kWidth, kHeight, 20, neighbourhood); });
}

BENCHMARK(BM_GaussianBlur5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyFilterBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen)->Arg(5)->Arg(INT32_MAX)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
