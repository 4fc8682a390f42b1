// The thumbnail view's store: 10,000 pictures of 160 x 120 added, then read back in a random order. Goal: under
// 1 ms per read-back on average. The peak resident memory is reported as the counter "peak_rss_mb".
// Snapshots: a view of 2,000 pictures of 160 x 120 saved and loaded, uncompressed and compressed, beside gzip -6 and
// gzip -d over the uncompressed snapshot's bytes. Goal: the compressed save and load each within 1.3 times gzip's
// time on the same bytes (the deflate work is the same).
#include "bench_tools.h"
#include "core/base/streams.h"
#include "qt_bench_main.h"
#include "view/thumbnails/thumbnail_view.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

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

constexpr int32_t kSnapshotCount = 2000;

// Pictures of a gradient with noise in the low bits, so that deflate has real work.
void FillNoisyPicture(TCVBitmap& Picture, int32_t Seed)
{
    uint32_t state = static_cast<uint32_t>(Seed) * 2654435761u + 1;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = Picture.GetScanLine(y);
        for (int32_t x = 0; x < kWidth * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = static_cast<uint8_t>(x / 3 + y + Seed + (state >> 29));
        }
    }
}

// The view of the snapshot benchmarks, made once, and its uncompressed and compressed snapshots.
struct TSnapshotFixture
{
    TComponentPtr<TCorvaneMView> View = MakeComponent<TCorvaneMView>(nullptr);
    std::vector<uint8_t> Plain;
    std::vector<uint8_t> Packed;
    std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("qm_bench_snapshot_" + std::to_string(getpid()));
    bool GzipReady = false;

    TSnapshotFixture()
    {
        TCVBitmap picture(kWidth, kHeight, cv24RGB);
        for (int32_t i = 0; i < kSnapshotCount; ++i) {
            FillNoisyPicture(picture, i);
            View->SetCVBitmap(View->AppendImage(), &picture);
        }
        Plain = Save(false);
        Packed = Save(true);
        std::filesystem::create_directories(Folder);
        std::ofstream(Folder / "snapshot", std::ios::binary)
            .write(reinterpret_cast<const char*>(Plain.data()), static_cast<std::streamsize>(Plain.size()));
        GzipReady = std::system(("gzip -6 -c " + File("snapshot") + " > " + File("snapshot.gz")).c_str()) == 0;
    }
    ~TSnapshotFixture() { std::filesystem::remove_all(Folder); }
    TSnapshotFixture(const TSnapshotFixture&) = delete;
    TSnapshotFixture& operator=(const TSnapshotFixture&) = delete;

    std::vector<uint8_t> Save(bool Compressed)
    {
        TMemoryStream out;
        View->SaveSnapshot(&out, false, Compressed);
        const auto* p = static_cast<const uint8_t*>(out.GetMemory());
        return {p, p + out.GetSize()};
    }
    std::string File(const char* Name) const { return (Folder / Name).string(); }
};

TSnapshotFixture& SnapshotFixture()
{
    static TSnapshotFixture fixture;
    return fixture;
}

void BM_SaveSnapshot(benchmark::State& state)
{
    TSnapshotFixture& f = SnapshotFixture();
    const bool compressed = state.range(0) != 0;
    TMemoryStream out;
    for (auto _ : state) {
        out.SetPosition(0);
        f.View->SaveSnapshot(&out, false, compressed);
        benchmark::DoNotOptimize(out.GetPosition());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.Plain.size()));
    state.counters["snapshot_mb"] = static_cast<double>(out.GetPosition()) / 1048576.0;
}
BENCHMARK(BM_SaveSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadSnapshot(benchmark::State& state)
{
    TSnapshotFixture& f = SnapshotFixture();
    const std::vector<uint8_t>& bytes = state.range(0) != 0 ? f.Packed : f.Plain;
    auto view = MakeComponent<TCorvaneMView>(nullptr);
    for (auto _ : state) {
        TCVMemStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (!view->LoadSnapshot(&in))
            state.SkipWithError("the snapshot did not load");
        benchmark::DoNotOptimize(view->GetImageCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.Plain.size()));
}
BENCHMARK(BM_LoadSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// gzip over the uncompressed snapshot's bytes, from and to files, for the compressed save and load beside them.
void RunGzip(benchmark::State& state, const std::string& Arguments)
{
    TSnapshotFixture& f = SnapshotFixture();
    if (!f.GzipReady) {
        state.SkipWithError("gzip is not installed");
        return;
    }
    qm::bench::RunTool(state, "gzip " + Arguments, 0);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.Plain.size()));
}

void BM_Gzip6(benchmark::State& state)
{
    const TSnapshotFixture& f = SnapshotFixture();
    RunGzip(state, "-6 -c " + f.File("snapshot") + " > " + f.File("out.gz"));
}
BENCHMARK(BM_Gzip6)->Unit(benchmark::kMillisecond);

void BM_GzipD(benchmark::State& state)
{
    const TSnapshotFixture& f = SnapshotFixture();
    RunGzip(state, "-d -c " + f.File("snapshot.gz") + " > " + f.File("out"));
}
BENCHMARK(BM_GzipD)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}
