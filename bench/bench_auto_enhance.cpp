// Multi-scale Retinex and the luminance enhancement on a 12-megapixel picture, beside one Gaussian blur of sigma
// 80 of the same picture by the vips command-line tool on one thread (its time includes starting the process and
// reading and writing its native files). Retinex blurs each channel at three scales with recursive filters, whose
// cost does not grow with sigma; the goal is Retinex within the time of that one wide blur.
#include "bench_picture.h"
#include "bench_tools.h"
#include "core/bitmap/bitmap.h"
#include "processing/tone/auto_enhance.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// The picture and its copy in the tool's native format, made once.
struct TFixture
{
    TCVBitmap Picture{kWidth, kHeight, cv24RGB};
    std::optional<qm::bench::TVipsFolder> Vips;

    TFixture()
    {
        qm::bench::PaintNoisyGradients(Picture);
        Vips.emplace(Picture, "enhance");
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_CVRetinex3Scales80(benchmark::State& State)
{
    qm::bench::RunOnCopy(State, Fixture().Picture, [](TCVBitmap& b) { CVRetinex(b, 3, 0, 1.2f, 80, false); });
}

void BM_CVRetinexLuminanceOnly(benchmark::State& State)
{
    qm::bench::RunOnCopy(State, Fixture().Picture, [](TCVBitmap& b) { CVRetinex(b, 3, 0, 1.2f, 80, true); });
}

void BM_CVLuminanceEnhancement(benchmark::State& State)
{
    qm::bench::RunOnCopy(State, Fixture().Picture, [](TCVBitmap& b) { CVLuminanceEnhancement(b, 1.0, 100); });
}

void BM_VipsGaussBlur80(benchmark::State& State)
{
    const qm::bench::TVipsFolder& vips = *Fixture().Vips;
    vips.Run(State, "gaussblur " + vips.Native + " " + vips.Out + " 80", int64_t{kWidth} * kHeight);
}

} // namespace

BENCHMARK(BM_CVRetinex3Scales80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CVRetinexLuminanceOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CVLuminanceEnhancement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VipsGaussBlur80)->Unit(benchmark::kMillisecond);
