// Rotation, quarter turn and flip speed on a 24-megapixel (6000 x 4000) cv24RGB picture, one thread: the
// three-shear rotation and the bicubic rotator by 12.5 degrees, the bilinear rotator by 30 degrees (also on 6
// threads), a quarter turn, both flips, and a copy of the picture's bytes as the measure the exact edits are
// held to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_picture.h"
#include "core/bitmap/bitmap.h"
#include "processing/geometry/geometry.h"
#include "processing/geometry/interpolating_rotator.h"
#include "processing/geometry/shear_rotator.h"
#include "processing/parallel/row_bands.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

void Prepare(TCVBitmap& b)
{
    qm::bench::AllocateInMemory(b, kWidth, kHeight, cv24RGB);
}

TCVBitmap& Source()
{
    static TCVBitmap source;
    if (source.IsEmpty()) {
        Prepare(source);
        qm::bench::PaintNoisyGradients(source);
    }
    return source;
}

// A fresh copy of the painted picture, made outside the timing (the rotators change the picture's size).
void Refresh(TCVBitmap& work)
{
    Prepare(work);
    for (int32_t y = 0; y < kHeight; ++y)
        std::memcpy(work.GetScanLine(y), Source().GetScanLine(y), static_cast<size_t>(kWidth) * 3);
}

template <typename F>
void RunOnCopy(benchmark::State& state, F edit)
{
    TCVBitmap work;
    for (auto _ : state) {
        state.PauseTiming();
        Refresh(work);
        state.ResumeTiming();
        edit(work);
        benchmark::DoNotOptimize(work.GetScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ThreeShearRotate12_5(benchmark::State& state)
{
    RunOnCopy(state, [](TCVBitmap& b) { _RotateEx(b, 12.5, true, TRGB{255, 255, 255}); });
}

void BM_BicubicRotate12_5(benchmark::State& state)
{
    qm::SetProcessingThreadCount(1);
    RunOnCopy(state, [](TCVBitmap& b) { _CVQRotate(b, 12.5, 0xFFFFFF, cvrBicubic); });
    qm::SetProcessingThreadCount(0);
}

// Argument: threads.
void BM_BilinearRotate30(benchmark::State& state)
{
    qm::SetProcessingThreadCount(static_cast<int32_t>(state.range(0)));
    RunOnCopy(state, [](TCVBitmap& b) { _CVQRotate(b, 30.0, 0xFFFFFF, cvrBilinear); });
    qm::SetProcessingThreadCount(0);
}

void BM_FlipHorizontal(benchmark::State& state)
{
    RunOnCopy(state, [](TCVBitmap& b) { _FlipEx(b, fdHorizontal); });
}

void BM_FlipVertical(benchmark::State& state)
{
    RunOnCopy(state, [](TCVBitmap& b) { _FlipEx(b, fdVertical); });
}

void BM_QuarterTurn(benchmark::State& state)
{
    TCVBitmap turned;
    _Rot90Ex(Source(), turned); // the destination's pages are touched before the timing, as the copy's are
    for (auto _ : state) {
        _Rot90Ex(Source(), turned);
        benchmark::DoNotOptimize(turned.GetScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The picture's bytes copied once into a buffer touched before: the floor for any edit that moves every pixel.
void BM_MemcpyOfThePicture(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 3;
    std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_ThreeShearRotate12_5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BicubicRotate12_5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BilinearRotate30)->ArgName("threads")->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlipHorizontal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlipVertical)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyOfThePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
