// The thumbnail view's store: 10,000 pictures of 160 x 120 added, then read back in a random order. Goal: under
// 1 ms per read-back on average. The peak resident memory is reported as the counter "peak_rss_mb".
#include "qt_bench_main.h"
#include "view/thumbnails/thumbnail_view.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int32_t kCount = 10000;
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void FillPicture(TCVBitmap& Picture, int32_t Seed)
{
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = Picture.GetScanLine(y);
        for (int32_t x = 0; x < kWidth * 3; ++x)
            row[x] = static_cast<uint8_t>(x + y * 3 + Seed * 11);
    }
}

void BM_AddPictures(benchmark::State& state)
{
    TCVBitmap picture(kWidth, kHeight, cv24RGB);
    for (auto _ : state) {
        auto view = MakeComponent<TCorvaneMView>(nullptr);
        for (int32_t i = 0; i < kCount; ++i) {
            FillPicture(picture, i);
            view->SetCVBitmap(view->AppendImage(), &picture);
        }
        benchmark::DoNotOptimize(view->GetImageCount());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_AddPictures)->Unit(benchmark::kMillisecond)->Iterations(1);

// One read-back per iteration, over a view filled once.
void BM_ReadBackRandomOrder(benchmark::State& state)
{
    auto view = MakeComponent<TCorvaneMView>(nullptr);
    TCVBitmap picture(kWidth, kHeight, cv24RGB);
    for (int32_t i = 0; i < kCount; ++i) {
        FillPicture(picture, i);
        view->SetCVBitmap(view->AppendImage(), &picture);
    }
    std::vector<int32_t> order(kCount);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(53));
    TCVBitmap back;
    size_t next = 0;
    for (auto _ : state) {
        view->CopyToCVBitmap(order[next], &back);
        benchmark::DoNotOptimize(back.GetScanLine(0));
        next = (next + 1) % order.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["peak_rss_mb"] = PeakResidentMegabytes();
}
BENCHMARK(BM_ReadBackRandomOrder)->Unit(benchmark::kMicrosecond)->Iterations(kCount);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}
