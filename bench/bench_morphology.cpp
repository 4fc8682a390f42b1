// Morphology and edge detection on a 12-megapixel picture, beside the vips command-line tool on the same picture
// with one thread (the tool's times include starting the process and reading and writing its native files).
#include "bench_picture.h"
#include "bench_tools.h"
#include "core/bitmap/bitmap.h"
#include "processing/filters/edges.h"
#include "processing/filters/morphology.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// The picture and its copies in the tool's native format (colour and grey), made once.
struct TFixture
{
    TCVBitmap Picture{kWidth, kHeight, cv24RGB};
    std::optional<qm::bench::TVipsFolder> Vips;
    std::string Grey;

    TFixture()
    {
        qm::bench::PaintNoisyGradients(Picture);
        Vips.emplace(Picture, "morph");
        Grey = (Vips->Folder / "grey.v").string();
        Vips->Ready =
            Vips->Ready && std::system(("vips colourspace " + Vips->Native + " " + Grey + " b-w").c_str()) == 0;
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void RunTool(benchmark::State& State, const std::string& Arguments)
{
    Fixture().Vips->Run(State, Arguments, int64_t{kWidth} * kHeight);
}

template <typename Routine>
void RunOnCopy(benchmark::State& State, Routine routine)
{
    qm::bench::RunOnCopy(State, Fixture().Picture, routine);
}

void BM_MorphFilterMaximum3x3(benchmark::State& State)
{
    RunOnCopy(State, [](TCVBitmap& b) { _MorphFilter(b, 1, 0, 0, 0, kWidth, kHeight); });
}

void BM_VipsRankMaximum3x3(benchmark::State& State)
{
    RunTool(State, "rank " + Fixture().Vips->Native + " " + Fixture().Vips->Out + " 3 3 8");
}

void BM_CVSobel(benchmark::State& State)
{
    RunOnCopy(State, [](TCVBitmap& b) { CVSobel(b); });
}

void BM_VipsSobel(benchmark::State& State)
{
    RunTool(State, "sobel " + Fixture().Grey + " " + Fixture().Vips->Out);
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
