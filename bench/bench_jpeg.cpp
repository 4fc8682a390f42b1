// Decoding and encoding a 24-megapixel JPEG through the codec, beside djpeg and cjpeg on the same files in the
// same run: the library does the work in both, so the difference is the codec's own overhead (rows, progress,
// streams). Wall-clock times, since the tools run as child processes. Goal: within 10 % of the tools.
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000; // 24 megapixels
constexpr int32_t kQuality = 80;

// A photograph-like picture, the same on every run.
void Paint(TCVBitmap& Bitmap)
{
    qm::bench::PaintPhotograph(Bitmap, kWidth, kHeight, 4, 2);
}

// The picture, its PPM (for cjpeg) and its JPEG (written by the codec, for the decoders), made once.
struct TFixture
{
    std::filesystem::path Folder;
    std::string Ppm;
    std::string Jpeg;
    TCVBitmap Picture;
    TMemoryStream Encoded;

    TFixture()
    {
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_jpeg_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        Ppm = (Folder / "picture.ppm").string();
        Jpeg = (Folder / "picture.jpg").string();
        Paint(Picture);
        qm::bench::WritePpm(Picture, Ppm);
        TIOParamsVals params(nullptr);
        params.JPEG_Quality = kQuality;
        TProgressRec progress;
        WriteJPegStream(&Encoded, Picture, params, progress);
        Encoded.SaveToFile(Jpeg);
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void RunTool(benchmark::State& State, const std::string& Command)
{
    qm::bench::RunTool(State, Command, int64_t{kWidth} * kHeight);
}

// Argument 0: into a picture in memory that earlier loads have already touched, so that only the decoding is
// timed (djpeg writes each row into the same small buffer); 1: into a new picture each time, placed where the
// library puts one of this size by default (in memory unless it passes the machine's file-backing threshold),
// so the first writes into 72 MB of fresh pages come on top.
void BM_DecodeCodec(benchmark::State& State)
{
    TFixture& f = Fixture();
    const bool reused = State.range(0) == 0;
    State.SetLabel(reused ? "into a touched picture" : "into a new picture");
    TCVBitmap kept;
    kept.SetMinFileSize(std::numeric_limits<int64_t>::max());
    kept.SetLocation(cvMemory);
    for (auto _ : State) {
        TMemoryStream file;
        file.LoadFromFile(f.Jpeg);
        TCVBitmap fresh;
        TCVBitmap& bitmap = reused ? kept : fresh;
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        ReadJPegStream(&file, nullptr, bitmap, params, progress,
                       {.LoadMetadata = true, .DropAppliedICC = true, .ReadICC = true});
        if (aborting)
            State.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap.GetScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

// djpeg reads the same file and writes its PPM to nowhere.
void BM_DecodeDjpeg(benchmark::State& State)
{
    RunTool(State, "djpeg -pnm -outfile /dev/null " + Fixture().Jpeg);
}

void BM_EncodeCodec(benchmark::State& State)
{
    TFixture& f = Fixture();
    for (auto _ : State) {
        TMemoryStream out;
        TIOParamsVals params(nullptr);
        params.JPEG_Quality = kQuality;
        TProgressRec progress;
        WriteJPegStream(&out, f.Picture, params, progress);
        out.SaveToFile((f.Folder / "codec-out.jpg").string());
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

// cjpeg reads the same pixels from the PPM, with the codec's default settings (4:2:0, accurate DCT).
void BM_EncodeCjpeg(benchmark::State& State)
{
    TFixture& f = Fixture();
    RunTool(State, "cjpeg -quality " + std::to_string(kQuality) + " -sample 2x2 -outfile " +
                       (f.Folder / "cjpeg-out.jpg").string() + " " + f.Ppm);
}

BENCHMARK(BM_DecodeCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DecodeDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EncodeCodec)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EncodeCjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
