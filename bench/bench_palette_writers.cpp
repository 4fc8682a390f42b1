// Saving a 24-megapixel colour picture as an 8-bit GIF and an 8-bit BMP (palette made by the quantiser, one
// palette look-up per pixel), beside ImageMagick doing the same from a PPM of the same pixels in the same run.
// The look-up alone is timed too, for the network's palette and for a palette picture's own. Wall-clock times,
// since ImageMagick runs as a child process (its figure includes reading the PPM: BM_MagickRead shows that
// part). Goal: each save within 1.5 x of ImageMagick's.
#include "codecs/bmp/bmp.h"
#include "codecs/gif/gif.h"
#include "codecs/gif/gif_lzw.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "processing/convert/quantizer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000; // 24 megapixels
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// Colour bands that drift across the picture, with a little grain: far more than 256 colours, the same on
// every run.
TRGB ColourAt(int32_t X, int32_t Y, uint32_t& Grain)
{
    Grain = Grain * 22695477u + 1u;
    const auto jitter = static_cast<int32_t>(Grain >> 29);
    const int32_t band = (X / 40 + Y / 30) % 12;
    return TRGB{static_cast<uint8_t>((band * 21 + Y / 16 + jitter) & 255),
                static_cast<uint8_t>((X / 24 + band * 9 + jitter) & 255),
                static_cast<uint8_t>((255 - band * 17 + X / 48 - Y / 40 + jitter) & 255)};
}

// The picture and its PPM (for ImageMagick), made once.
struct TFixture
{
    std::filesystem::path Folder;
    std::string Ppm;
    TCVBitmap Picture;

    TFixture()
    {
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_palette_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        Ppm = (Folder / "picture.ppm").string();
        Picture.Allocate(kWidth, kHeight, cv24RGB);
        std::ofstream ppm(Ppm, std::ios::binary);
        ppm << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        std::string line(static_cast<size_t>(kWidth) * 3, '\0');
        uint32_t grain = 1;
        for (int32_t y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<TRGB*>(Picture.GetScanLine(y));
            for (int32_t x = 0; x < kWidth; ++x) {
                row[x] = ColourAt(x, y, grain);
                line[3 * static_cast<size_t>(x)] = static_cast<char>(row[x].r);
                line[3 * static_cast<size_t>(x) + 1] = static_cast<char>(row[x].g);
                line[3 * static_cast<size_t>(x) + 2] = static_cast<char>(row[x].b);
            }
            ppm.write(line.data(), static_cast<std::streamsize>(line.size()));
        }
        CVInstallGIFLZW();
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// Our save: the writer into memory, then the file, as a save to disk does.
template <typename TWrite>
void Save(benchmark::State& State, const char* Name, TWrite Write)
{
    TFixture& f = Fixture();
    for (auto _ : State) {
        TMemoryStream out;
        TIOParamsVals params(nullptr);
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 1;
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        Write(out, f.Picture, params, progress);
        if (aborting)
            State.SkipWithError("the save failed");
        out.SaveToFile((f.Folder / Name).string());
    }
    State.SetItemsProcessed(State.iterations() * kPixels);
}

void BM_SaveGif(benchmark::State& State)
{
    Save(State, "ours.gif", [](TStream& Out, TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress) {
        WriteGIFStream(&Out, Picture, Params, Progress);
    });
}

void BM_SaveBmp(benchmark::State& State)
{
    Save(State, "ours.bmp", [](TStream& Out, TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress) {
        BMPWriteStream(&Out, Picture, Params, Progress, false);
    });
}

void RunMagick(benchmark::State& State, const std::string& Arguments)
{
    const std::string command = "convert " + Fixture().Ppm + " " + Arguments + " >/dev/null 2>&1";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0)
            State.SkipWithError(("failed: " + command).c_str());
    State.SetItemsProcessed(State.iterations() * kPixels);
}

// ImageMagick reduces to 256 colours without dithering, as our writers do, and writes the file.
void BM_MagickGif(benchmark::State& State)
{
    RunMagick(State, "+dither -colors 256 " + (Fixture().Folder / "magick.gif").string());
}

void BM_MagickBmp(benchmark::State& State)
{
    RunMagick(State, "+dither -colors 256 -type Palette BMP3:" + (Fixture().Folder / "magick.bmp").string());
}

void BM_MagickRead(benchmark::State& State)
{
    RunMagick(State, "null:");
}

// The look-up alone: one GetRGBIndex per pixel. Argument 0: the neural network's palette of the colour picture;
// 1: the quantiser of a palette picture, which finds each colour in the picture's own palette.
void BM_LookUp(benchmark::State& State)
{
    TFixture& f = Fixture();
    const bool palette = State.range(0) == 1;
    State.SetLabel(palette ? "palette picture" : "neural network");
    TCVBitmap paletted(2, 2, cv8p);
    for (int32_t i = 0; i < 256; ++i)
        paletted.SetPalette(i,
                            TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    std::vector<TRGB> colours(256);
    cvgColorReductionAlgorithm = 0;
    const TCVQuantizer quantizer(palette ? paletted : f.Picture, colours, 256);
    cvgColorReductionAlgorithm = -1;
    for (auto _ : State) {
        int64_t sum = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const TRGB*>(f.Picture.GetScanLine(y));
            for (int32_t x = 0; x < kWidth; ++x)
                sum += quantizer.GetRGBIndex(row[x]);
        }
        benchmark::DoNotOptimize(sum);
    }
    State.SetItemsProcessed(State.iterations() * kPixels);
}

BENCHMARK(BM_SaveGif)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MagickGif)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SaveBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MagickBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MagickRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LookUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace
