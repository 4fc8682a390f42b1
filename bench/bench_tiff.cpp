// Reading TIFF pages through the codec beside tifftopnm on the same files in the same run: a 24-megapixel RGB
// page uncompressed, in LZW with the horizontal predictor and in deflate with it, in 256 x 256 LZW tiles with the
// predictor and JPEG-compressed (RGB data, the JPEG kind tifftopnm reads), and a 300-dpi A4 page in Group 4. The files
// come from ImageMagick and tiffcp. Goal: within 1.2 x of tifftopnm. Writing the same RGB page through the writer
// uncompressed (into a file, and into memory), with LZW and the predictor and with deflate at its default level
// without a predictor, beside tiffcp -c none, -c lzw:2 and -c zip:p6 turning its uncompressed file into the same
// compressions (the same predictor and level on both sides). Goal: within 1.5 x of tiffcp. Wall-clock times, since
// the tools run as child processes.
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "codecs/compression/ccitt_tables.h"
#include "codecs/compression/tiff_lzw.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/streams.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000; // 24 megapixels
constexpr int32_t kA4Width = 2480;
constexpr int32_t kA4Height = 3508; // A4 at 300 dpi

// A photograph-like picture, the same on every run.
void Paint(TCVBitmap& Bitmap)
{
    qm::bench::PaintPhotograph(Bitmap, kWidth, kHeight, 3, 1);
}

struct TFixture
{
    std::filesystem::path Folder;

    TFixture()
    {
        CVInitialize_tifccitt();
        CVInstallTIFFLZW();
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_tiff_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        Paint(Picture);
        qm::bench::WritePpm(Picture, File("picture.ppm"));
        qm::bench::WriteTypedPage(File("page.pbm"), kA4Width, kA4Height);
        const std::string commands[] = {
            "convert " + File("picture.ppm") + " -compress none " + File("none.tif"),
            "tiffcp -c lzw:2 " + File("none.tif") + " " + File("lzw.tif"),
            "tiffcp -c zip:2 " + File("none.tif") + " " + File("zip.tif"),
            "convert " + File("page.pbm") + " -compress none " + File("page.tif"),
            "tiffcp -c g4 " + File("page.tif") + " " + File("g4.tif"),
            "tiffcp -c lzw:2 -t -w 256 -l 256 " + File("none.tif") + " " + File("tiles-lzw.tif"),
            "tiffcp -c jpeg:r " + File("none.tif") + " " + File("jpeg.tif"),
        };
        for (const std::string& c : commands)
            if (std::system((c + " 2>/dev/null").c_str()) != 0)
                Failed = true;
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }

    std::string File(const std::string& Name) const { return (Folder / Name).string(); }

    bool Failed = false;
    TCVBitmap Picture;
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

constexpr const char* kFiles[] = {"none.tif", "lzw.tif", "zip.tif", "g4.tif", "tiles-lzw.tif", "jpeg.tif"};
constexpr const char* kLabels[] = {
    "24 MP RGB, uncompressed", "24 MP RGB, LZW with predictor",       "24 MP RGB, deflate with predictor",
    "A4 at 300 dpi, Group 4",  "24 MP RGB, LZW tiles with predictor", "24 MP RGB, JPEG"};

int64_t PixelsOf(int64_t Index)
{
    return Index == 3 ? int64_t{kA4Width} * kA4Height : int64_t{kWidth} * kHeight;
}

// The file is read from disk into memory and decoded into a new picture each time, as tifftopnm does.
void BM_ReadCodec(benchmark::State& State)
{
    TFixture& f = Fixture();
    const auto index = static_cast<size_t>(State.range(0));
    State.SetLabel(kLabels[index]);
    if (f.Failed) {
        State.SkipWithError("ImageMagick or tiffcp failed to make the files");
        return;
    }
    for (auto _ : State) {
        TMemoryStream file;
        file.LoadFromFile(f.File(kFiles[index]));
        TCVBitmap picture;
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        std::unique_ptr<TCVMask> mask;
        int32_t pages = 0;
        TIFFReadStream(&picture, &file, pages, &params, progress, false, mask, true, false, false);
        if (aborting || picture.IsEmpty())
            State.SkipWithError("read failed");
        benchmark::DoNotOptimize(picture.GetScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * PixelsOf(State.range(0)));
}

// tifftopnm reads the same file and writes its PNM to nowhere.
void BM_ReadTifftopnm(benchmark::State& State)
{
    const auto index = static_cast<size_t>(State.range(0));
    State.SetLabel(kLabels[index]);
    qm::bench::RunTool(State, "tifftopnm " + Fixture().File(kFiles[index]) + " >/dev/null 2>&1",
                       PixelsOf(State.range(0)));
}

// Writes the picture with Compression into Out; false when the writer failed.
bool Save(TCVBitmap& Picture, TIOTIFFCompression Compression, TStream& Out)
{
    TIOParamsVals params(nullptr);
    params.TIFF_Compression = Compression;
    params.TIFF_ZIPCompression = 1;
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    TIFFWriteStream(&Out, false, &Picture, params, progress);
    return !aborting;
}

// Into a file, as a file save does and as tiffcp does.
void BM_SaveCodec(benchmark::State& State, TIOTIFFCompression Compression)
{
    TFixture& f = Fixture();
    for (auto _ : State) {
        TFileStream out(f.File("codec-out.tif"), fmCreate);
        if (!Save(f.Picture, Compression, out))
            State.SkipWithError("the writer failed");
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

// Into a new memory stream each time, as a save to memory does.
void BM_SaveCodecToMemory(benchmark::State& State, TIOTIFFCompression Compression)
{
    TFixture& f = Fixture();
    for (auto _ : State) {
        TMemoryStream out;
        if (!Save(f.Picture, Compression, out))
            State.SkipWithError("the writer failed");
        benchmark::DoNotOptimize(out.GetMemory());
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

void BM_Tiffcp(benchmark::State& State, const std::string& Compression)
{
    TFixture& f = Fixture();
    if (f.Failed) {
        State.SkipWithError("ImageMagick or tiffcp failed to make the files");
        return;
    }
    qm::bench::RunTool(State, "tiffcp -c " + Compression + " " + f.File("none.tif") + " " + f.File("tiffcp-out.tif"),
                       int64_t{kWidth} * kHeight);
}

BENCHMARK(BM_ReadCodec)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ReadTifftopnm)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_SaveCodec, None, ioTIFF_UNCOMPRESSED)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_SaveCodecToMemory, None, ioTIFF_UNCOMPRESSED)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Tiffcp, None, std::string("none"))->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_SaveCodec, Lzw, ioTIFF_LZW)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Tiffcp, Lzw, std::string("lzw:2"))->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_SaveCodec, Zip, ioTIFF_ZIP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Tiffcp, Zip, std::string("zip:p6"))->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
