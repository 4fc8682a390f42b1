// Morphology and edge detection on a 12-megapixel picture, beside the vips command-line tool on the same picture
// with one thread (the tool's times include starting the process and reading and writing its native files).
#include "bench_picture.h"
#include "core/bitmap/bitmap.h"
#include "processing/edges.h"
#include "processing/morphology.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// The picture and its copies in the tool's native format (colour and grey), made once.
struct TFixture
{
    std::filesystem::path Folder;
    std::string Colour;
    std::string Grey;
    std::string Out;
    TCVBitmap Picture{kWidth, kHeight, cv24RGB};

    TFixture()
    {
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_morph_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        qm::bench::PaintNoisyGradients(Picture);
        const std::string ppm = (Folder / "picture.ppm").string();
        Colour = (Folder / "picture.v").string();
        Grey = (Folder / "grey.v").string();
        Out = (Folder / "out.v").string();
        std::ofstream file(ppm, std::ios::binary);
        file << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        std::string row(static_cast<size_t>(kWidth) * 3, '\0');
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t* p = Picture.GetScanLine(y);
            for (int32_t x = 0; x < kWidth; ++x) {
                row[3 * x] = static_cast<char>(p[3 * x + 2]);
                row[3 * x + 1] = static_cast<char>(p[3 * x + 1]);
                row[3 * x + 2] = static_cast<char>(p[3 * x]);
            }
            file.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
        file.close();
        Ready = std::system(("vips copy " + ppm + " " + Colour + " && vips colourspace " + Colour + " " + Grey +
                             " b-w").c_str()) == 0;
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }

    bool Ready = false;
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void RunTool(benchmark::State& State, const std::string& Arguments)
{
    TFixture& f = Fixture();
    if (!f.Ready) {
        State.SkipWithError("the vips tool is not installed");
        return;
    }
    const std::string command = "VIPS_CONCURRENCY=1 vips " + Arguments;
    for (auto _ : State)
        if (std::system(command.c_str()) != 0)
            State.SkipWithError(("failed: " + command).c_str());
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

// Each iteration works on a fresh copy, made outside the timing.
template <typename Routine>
void RunOnCopy(benchmark::State& State, Routine routine)
{
    TFixture& f = Fixture();
    TCVBitmap copy;
    for (auto _ : State) {
        State.PauseTiming();
        copy.Assign(&f.Picture);
        State.ResumeTiming();
        routine(copy);
        benchmark::DoNotOptimize(copy.GetScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

void BM_MorphFilterMaximum3x3(benchmark::State& State)
{
    RunOnCopy(State, [](TCVBitmap& b) { _MorphFilter(b, 1, 0, 0, 0, kWidth, kHeight); });
}

void BM_VipsRankMaximum3x3(benchmark::State& State)
{
    RunTool(State, "rank " + Fixture().Colour + " " + Fixture().Out + " 3 3 8");
}

void BM_CVSobel(benchmark::State& State)
{
    RunOnCopy(State, [](TCVBitmap& b) { CVSobel(b); });
}

void BM_VipsSobel(benchmark::State& State)
{
    RunTool(State, "sobel " + Fixture().Grey + " " + Fixture().Out);
}

void BM_ShenCastan(benchmark::State& State)
{
    RunOnCopy(State, [](TCVBitmap& b) {
        TProgressRec progress;
        _CVEdgeDetect_ShenCastan(b, b, 0.9, 0.9, 7, 0, true, progress);
    });
}

} // namespace

BENCHMARK(BM_MorphFilterMaximum3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VipsRankMaximum3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CVSobel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VipsSobel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShenCastan)->Unit(benchmark::kMillisecond);
