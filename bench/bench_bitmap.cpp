// Allocating, filling and reading a 100-megapixel cv24RGB picture in memory and in a temporary file.
#include "core/bitmap/bitmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kSide = 10000; // 100 megapixels, 300 MB of cv24RGB

// Place 0: one memory block; place 1: a temporary file mapped whole.
void PrepareLocation(TCVBitmap& b, int64_t place)
{
    if (place == 0) {
        b.SetMinFileSize(std::numeric_limits<int64_t>::max());
        b.SetLocation(cvMemory);
    } else {
        b.SetMinFileSize(0);
        b.SetLocation(cvFile);
    }
}

const char* PlaceLabel(int64_t place)
{
    return place == 0 ? "memory" : "file";
}

int64_t PictureBytes()
{
    return CVBitmapRowLen(kSide, 24, 32) * kSide;
}

// Allocation alone: the system hands out pages lazily, so this is mostly the bookkeeping (and, for the file,
// reserving its blocks on the disk).
void BM_Allocate(benchmark::State& state)
{
    for (auto _ : state) {
        TCVBitmap b;
        PrepareLocation(b, state.range(0));
        if (!b.Allocate(kSide, kSide, cv24RGB)) {
            state.SkipWithError("allocation failed");
            return;
        }
        benchmark::DoNotOptimize(b.GetScanLine(0));
    }
    state.SetLabel(PlaceLabel(state.range(0)));
}

// Allocation followed by the first fill, which pays for every page the first time it is touched.
void BM_AllocateAndFill(benchmark::State& state)
{
    for (auto _ : state) {
        TCVBitmap b;
        PrepareLocation(b, state.range(0));
        if (!b.Allocate(kSide, kSide, cv24RGB)) {
            state.SkipWithError("allocation failed");
            return;
        }
        b.Fill(0x102030);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PictureBytes());
    state.SetLabel(PlaceLabel(state.range(0)));
}

void BM_Fill(benchmark::State& state)
{
    TCVBitmap b;
    PrepareLocation(b, state.range(0));
    if (!b.Allocate(kSide, kSide, cv24RGB)) {
        state.SkipWithError("allocation failed");
        return;
    }
    b.Fill(0); // every page in place first: this measures filling, not the first touch
    TColor colour = 0x102030;
    for (auto _ : state) {
        b.Fill(colour);
        colour ^= 0x010101;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PictureBytes());
    state.SetLabel(PlaceLabel(state.range(0)));
}

// Every pixel byte of every row, row by row through GetScanLine, once the pages are in memory.
void BM_Read(benchmark::State& state)
{
    TCVBitmap b;
    PrepareLocation(b, state.range(0));
    if (!b.Allocate(kSide, kSide, cv24RGB)) {
        state.SkipWithError("allocation failed");
        return;
    }
    b.Fill(0x405060);
    const auto bytes = static_cast<size_t>(kSide) * 3;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int32_t y = 0; y < kSide; ++y) {
            const uint8_t* row = b.GetScanLine(y);
            for (size_t i = 0; i < bytes; ++i)
                sum += row[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * PictureBytes());
    state.SetLabel(PlaceLabel(state.range(0)));
}

} // namespace

BENCHMARK(BM_Allocate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocateAndFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
