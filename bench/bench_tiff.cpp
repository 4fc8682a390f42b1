// Saving a 24-megapixel RGB page through the TIFF writer with LZW and the horizontal predictor and with deflate,
// beside tiffcp -c lzw:2 and -c zip:2 turning the same picture (an uncompressed TIFF) into the same compressions
// in the same run. Wall-clock times, since the tool runs as a child process. Goal: within 1.5 x of tiffcp.
#include "bench/bench_tools.h"
#include "codecs/io_params.h"
#include "codecs/tiff_lzw.h"
#include "codecs/tiff_writer.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;  // 24 megapixels

// A photograph-like picture: smooth gradients with a fine texture, the same on every run.
void Paint(TCVBitmap& Bitmap)
{
    Bitmap.Allocate(kWidth, kHeight, cv24RGB);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const auto grain = static_cast<int32_t>(noise >> 28);
            row[3 * x] = static_cast<uint8_t>((x * 255 / kWidth + grain) & 255);
            row[3 * x + 1] = static_cast<uint8_t>((y * 255 / kHeight + grain) & 255);
            row[3 * x + 2] = static_cast<uint8_t>(((x + y) * 255 / (kWidth + kHeight) + 2 * grain) & 255);
        }
    }
}

// Writes Picture with Compression into a file, as a file save does and as tiffcp does; false when the writer
// failed.
bool Save(TCVBitmap& Picture, TIOTIFFCompression Compression, const std::string& FileName)
{
    TFileStream out(FileName, fmCreate);
    TIOParamsVals params(nullptr);
    params.TIFF_Compression = Compression;
    params.TIFF_ZIPCompression = 1;
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    TIFFWriteStream(&out, false, &Picture, params, progress);
    return !aborting;
}

// The picture and its uncompressed TIFF (tiffcp's input), made once.
struct TFixture
{
    std::filesystem::path Folder;
    std::string Plain;
    TCVBitmap Picture;

    TFixture()
    {
        CVInstallTIFFLZW();
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_tiff_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        Plain = (Folder / "plain.tif").string();
        Paint(Picture);
        Save(Picture, ioTIFF_UNCOMPRESSED, Plain);
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_SaveCodec(benchmark::State& State, TIOTIFFCompression Compression)
{
    TFixture& f = Fixture();
    for (auto _ : State)
        if (!Save(f.Picture, Compression, (f.Folder / "codec-out.tif").string()))
            State.SkipWithError("the writer failed");
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

void BM_Tiffcp(benchmark::State& State, const std::string& Compression)
{
    TFixture& f = Fixture();
    qm::bench::RunTool(State, "tiffcp -c " + Compression + " " + f.Plain + " " + (f.Folder / "tiffcp-out.tif").string(),
                       int64_t{kWidth} * kHeight);
}

BENCHMARK_CAPTURE(BM_SaveCodec, Lzw, ioTIFF_LZW)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Tiffcp, Lzw, std::string("lzw:2"))->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_SaveCodec, Zip, ioTIFF_ZIP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Tiffcp, Zip, std::string("zip:2"))->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
