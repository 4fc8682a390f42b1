// Resampling speed: a 6000 x 4000 cv24RGB picture down to 1500 x 1000 and a 1500 x 1000 one up to 6000 x 4000.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_picture.h"
#include "core/bitmap/bitmap.h"
#include "processing/parallel/row_bands.h"
#include "processing/resample/resample.h"

namespace {

// Keeps one painted picture per slot, chosen by width (6000 goes to large, 1500 to small), so
// later runs skip the painting. Only the width is compared, so a given width must always come with
// the same height.
TCVBitmap& Picture(int32_t width, int32_t height)
{
    static TCVBitmap large;
    static TCVBitmap small;
    TCVBitmap& picture = width > 2000 ? large : small;
    if (picture.GetWidth() != width) {
        qm::bench::AllocateInMemory(picture, width, height, cv24RGB);
        qm::bench::PaintNoisyGradients(picture);
    }
    return picture;
}

// Arguments: source width, height, destination width, height, filter, threads (0: as the machine allows).
void BM_Resample(benchmark::State& state)
{
    TCVBitmap& source = Picture(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    TCVBitmap dest;
    // Allocated once, outside the timed loop; its size is the only thing that tells the resampler
    // the target dimensions.
    qm::bench::AllocateInMemory(dest, static_cast<int32_t>(state.range(2)), static_cast<int32_t>(state.range(3)),
                                cv24RGB);
    const auto filter = static_cast<TResampleFilter>(state.range(4));
    qm::SetProcessingThreadCount(static_cast<int32_t>(state.range(5)));
    for (auto _ : state) {
        _ResampleEx(source, dest, filter);
        benchmark::DoNotOptimize(dest.GetScanLine(0));
    }
    // The thread count outlives this run, so it is put back to the default for whatever runs next.
    qm::SetProcessingThreadCount(0);
    // Counts destination pixels: 1.5 million per pass when shrinking, 24 million when enlarging.
    state.SetItemsProcessed(state.iterations() * state.range(2) * state.range(3));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // Names follow the order in which BM_Resample reads state.range(0) to range(5).
    b->ArgNames({"w", "h", "w2", "h2", "filter", "threads"});
    for (const int64_t filter : {int64_t{rfLanczos3}, int64_t{rfBicubic}, int64_t{rfBilinear}, int64_t{rfFastLinear}})
        for (const int64_t threads : {1, 0}) {
            b->Args({6000, 4000, 1500, 1000, filter, threads});
            b->Args({1500, 1000, 6000, 4000, filter, threads});
        }
    // Wall-clock time, because the main thread's CPU time would miss work done on other threads.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Resample)->Apply(Sizes);

} // namespace
