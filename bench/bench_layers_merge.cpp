// Merging two 24-megapixel layers with alpha into one picture (LayersMergeAll), beside the vips command-line tool
// compositing the same two pictures "over" with one thread (the tool's times include starting the process and
// reading and writing its native files).
#include "core/base/streams.h"
#include "qt_bench_main.h"
#include "view/picture/corvane_view.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Two synthetic pictures with alpha are built once and merged in two ways: in process through a
// view with two layers, and by a vips command on files converted from the same pixels. Both
// benchmarks get them from a fixture made on first use. Only the vips benchmark depends on the
// conversion having worked; the in-process one runs either way. The fixture is held by a global
// pointer so that main can pass on a callback that frees it and removes its folder.
constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

// A picture with an alpha channel of varying values, in memory.
void MakePicture(TCVBitmap& b, int32_t Seed)
{
    // Both settings come before Allocate, so that the 6000 x 4000 x 3 = 72 MB of pixels are not
    // placed in a backing file.
    b.SetMinFileSize(std::numeric_limits<int64_t>::max());
    b.SetLocation(cvMemory);
    b.Allocate(kWidth, kHeight, cv24RGB);
    TCVBitmap& alpha = *b.GetAlphaChannel();
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = b.GetScanLine(y);
        uint8_t* a = alpha.GetScanLine(y);
        // The cast keeps the low eight bits: with Seed 0, y = 1 and i = 40 the sum is 293, stored
        // as 37.
        for (int64_t i = 0; i < int64_t{kWidth} * 3; ++i)
            row[i] = static_cast<uint8_t>(i * 7 + y * 13 + Seed);
        // Alpha climbs by one per pixel and wraps, so a row holds every value from fully
        // transparent to fully opaque.
        for (int32_t x = 0; x < kWidth; ++x)
            a[x] = static_cast<uint8_t>((x + y * 3 + Seed) % 256);
    }
}

// The two pictures, and their copies in the tool's native format, made once.
struct TFixture
{
    TCVBitmap Lower;
    TCVBitmap Upper;
    std::filesystem::path Folder;
    bool Ready = false;

    TFixture()
    {
        // Different seeds give the layers different colours and alpha at the same position.
        MakePicture(Lower, 0);
        MakePicture(Upper, 101);
        Folder = std::filesystem::temp_directory_path() / ("qm-bench-layers-" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        // If the lower picture fails, the upper one is not tried and Ready stays false.
        Ready = WriteNative(Lower, "lower") && WriteNative(Upper, "upper");
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
    // A copy's destructor would remove the folder that the other object still uses.
    TFixture(const TFixture&) = delete;
    TFixture& operator=(const TFixture&) = delete;

    std::string Path(const std::string& Name) const { return (Folder / Name).string(); }

    // RGBA rows as raw bytes, made a .v file by the tool.
    bool WriteNative(TCVBitmap& B, const std::string& Name)
    {
        const std::string raw = Path(Name + ".raw");
        {
            // The enclosing block closes the file, and so flushes it, before vips reads it.
            std::ofstream file(raw, std::ios::binary);
            std::string row(static_cast<size_t>(kWidth) * 4, '\0');
            for (int32_t y = 0; y < kHeight; ++y) {
                const uint8_t* p = B.GetScanLine(y);
                const uint8_t* a = B.GetAlphaChannel()->GetScanLine(y);
                for (int32_t x = 0; x < kWidth; ++x) {
                    // The bitmap stores blue first and vips expects red first, so bytes 2, 1, 0 of
                    // a pixel become 0, 1, 2, followed by alpha.
                    row[4 * x] = static_cast<char>(p[3 * x + 2]);
                    row[4 * x + 1] = static_cast<char>(p[3 * x + 1]);
                    row[4 * x + 2] = static_cast<char>(p[3 * x]);
                    row[4 * x + 3] = static_cast<char>(a[x]);
                }
                file.write(row.data(), static_cast<std::streamsize>(row.size()));
            }
        }
        // The raw file has no header, so size and band count (4) are given here; the srgb tag lets
        // the fourth band count as alpha.
        const std::string command = "vips rawload " + raw + " " + Path(Name + ".v") + " " + std::to_string(kWidth) +
                                    " " + std::to_string(kHeight) + " 4 --interpretation srgb";
        const bool ok = std::system(command.c_str()) == 0;
        std::filesystem::remove(raw);
        return ok;
    }
};

std::unique_ptr<TFixture> gFixture;

TFixture& Fixture()
{
    if (!gFixture)
        gFixture = std::make_unique<TFixture>();
    return *gFixture;
}

void BM_LayersMergeAll(benchmark::State& State)
{
    TFixture& f = Fixture();
    for (auto _ : State) {
        State.PauseTiming();
        TComponentPtr<TCorvaneView> view = MakeComponent<TCorvaneView>(nullptr);
        view->SetLegacyBitmap(false);
        // The bitmap is fetched again after LayersAdd, so that the second Assign fills the new
        // layer and not the first.
        view->GetCVBitmap()->Assign(&f.Lower);
        view->LayersAdd();
        view->GetCVBitmap()->Assign(&f.Upper);
        State.ResumeTiming();
        view->LayersMergeAll();
        benchmark::DoNotOptimize(view->GetCVBitmap()->GetScanLine(0));
        State.PauseTiming();
        // The view is destroyed while the clock is stopped, which leaves the merge as the timed
        // work.
        view.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

void BM_VipsComposite2Over(benchmark::State& State)
{
    TFixture& f = Fixture();
    if (!f.Ready) {
        State.SkipWithError("the vips tool is not installed");
        return;
    }
    // The base picture comes first and the overlay second, matching the layer order above.
    const std::string command = "VIPS_CONCURRENCY=1 vips composite2 " + f.Path("lower.v") + " " + f.Path("upper.v") +
                                " " + f.Path("out.v") + " over";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0)
            State.SkipWithError(("failed: " + command).c_str());
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

BENCHMARK(BM_LayersMergeAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsComposite2Over)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] { gFixture.reset(); });
}
