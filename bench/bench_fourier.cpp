// The forward and inverse Fourier transform of a 2048 x 2048 picture, grey and colour, beside vips fwfft and vips
// invfft on the same pictures in the same run, on one thread (VIPS_CONCURRENCY=1). vips transforms in double
// precision through FFTW and reads and writes its files on top; wall-clock times. Goal: within 3 x vips's time.
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "core/bitmap/bitmap.h"
#include "processing/filters/fourier.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Times a library transform in process and the matching vips command as a child process, on input
// that one lazily built fixture prepares. The fixture paints the picture, writes it to files, and
// keeps the library's transforms in memory and those of vips on disk. Each inverse benchmark
// therefore reads a transform made beforehand and does not depend on a forward benchmark having
// run. The vips commands work inside the fixture's folder, which is removed when the fixture is
// destroyed.
constexpr int32_t kSide = 2048;

// The picture as PPM and PGM, their vips transforms (the inverse transforms' input) and our transforms.
struct TFixture
{
    std::filesystem::path Folder;
    TCVBitmap Picture;
    TCVFtImage Colour;
    TCVFtImage Grey;

    TFixture()
    {
        // The process id keeps two runs at the same time out of each other's files.
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_fourier_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        Picture.Allocate(kSide, kSide, cv24RGB);
        qm::bench::PaintNoisyGradients(Picture);
        qm::bench::WritePpm(Picture, Path("picture.ppm"));
        WritePgm();
        Colour.BuildFT(Picture, cvitRGB);
        Grey.BuildFT(Picture, cvitGrayscale);
        // Makes picture.ppm.v and picture.pgm.v, the names that the BM_VipsInvfft registrations
        // ask for. A failing command ends the whole program, in-process benchmarks included.
        for (const char* name : {"picture.ppm", "picture.pgm"})
            if (std::system(Vips("fwfft", name, std::string(name) + ".v").c_str()) != 0)
                std::abort();
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }

    std::string Path(const std::string& Name) const { return (Folder / Name).string(); }
    // The leading assignment works because std::system hands the line to a shell; both file names
    // are resolved inside Folder.
    std::string Vips(const char* Operation, const std::string& In, const std::string& Out) const
    {
        return "VIPS_CONCURRENCY=1 vips " + std::string(Operation) + " " + Path(In) + " " + Path(Out);
    }

    void WritePgm()
    {
        std::ofstream pgm(Path("picture.pgm"), std::ios::binary);
        // One byte per pixel follows the header, 2048 x 2048 = 4,194,304 in all.
        pgm << "P5\n" << kSide << " " << kSide << "\n255\n";
        std::string row(kSide, '\0');
        for (int32_t y = 0; y < kSide; ++y) {
            const auto* p = reinterpret_cast<const TRGB*>(Picture.GetScanLine(y));
            for (int32_t x = 0; x < kSide; ++x)
                row[static_cast<size_t>(x)] = static_cast<char>(qm::LibraryGrey(p[x]));
            pgm.write(row.data(), kSide);
        }
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

constexpr int64_t kPixels = int64_t{kSide} * kSide;

void BM_BuildFT(benchmark::State& State, TCVFtImageType Type)
{
    TFixture& f = Fixture();
    for (auto _ : State) {
        // A new object each time, so its construction and release count in the time too.
        TCVFtImage ft;
        benchmark::DoNotOptimize(ft.BuildFT(f.Picture, Type));
    }
    State.SetItemsProcessed(State.iterations() * kPixels);
}

void BM_BuildBitmap(benchmark::State& State, TCVFtImageType Type)
{
    TFixture& f = Fixture();
    // A type other than cvitRGB gets the grey transform.
    TCVFtImage& ft = Type == cvitRGB ? f.Colour : f.Grey;
    for (auto _ : State) {
        TCVBitmap back;
        ft.BuildBitmap(back);
        benchmark::DoNotOptimize(back.GetScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * kPixels);
}

void BM_VipsFwfft(benchmark::State& State, const char* Input)
{
    TFixture& f = Fixture();
    // Grey and colour runs both overwrite forward.v; the inverse transforms' inputs have other
    // names and stay as the fixture made them.
    qm::bench::RunTool(State, f.Vips("fwfft", Input, "forward.v"), kPixels);
}

void BM_VipsInvfft(benchmark::State& State, const char* Input)
{
    TFixture& f = Fixture();
    qm::bench::RunTool(State, f.Vips("invfft", Input, "inverse.v"), kPixels);
}

// The second macro argument becomes the suffix of the benchmark's name, as in BM_BuildFT/Grey.
BENCHMARK_CAPTURE(BM_BuildFT, Grey, cvitGrayscale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_VipsFwfft, Grey, "picture.pgm")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BuildFT, Colour, cvitRGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_VipsFwfft, Colour, "picture.ppm")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BuildBitmap, Grey, cvitGrayscale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_VipsInvfft, Grey, "picture.pgm.v")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BuildBitmap, Colour, cvitRGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_VipsInvfft, Colour, "picture.ppm.v")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
