// Decoding and encoding a 24-megapixel JPEG 2000 code stream (lossless, the codec's default rate) through the
// codec, beside opj_decompress and opj_compress on the same files in the same run: OpenJPEG does the work in both,
// so the difference is the codec's own overhead (samples to pixels, streams, progress). Wall-clock times, since
// the tools run as child processes (and read or write their PPM on top). Goal: within 1.2 x the tools' time.
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "codecs/j2k/j2k.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000; // 24 megapixels

// The picture, its PPM (for opj_compress) and its code stream (written by the codec, for the decoders), made once.
struct TFixture
{
    std::filesystem::path Folder;
    std::string Ppm;
    std::string CodeStream;
    TCVBitmap Picture;

    TFixture()
    {
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_j2k_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        Ppm = (Folder / "picture.ppm").string();
        CodeStream = (Folder / "picture.j2k").string();
        Picture.Allocate(kWidth, kHeight, cv24RGB);
        qm::bench::PaintNoisyGradients(Picture);
        qm::bench::WritePpm(Picture, Ppm);
        TMemoryStream encoded;
        TIOParamsVals params(nullptr);
        TProgressRec progress;
        J2KWriteStream(&encoded, Picture, params, progress, kJ2KWriteCodeStream);
        encoded.SaveToFile(CodeStream);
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

void BM_DecodeCodec(benchmark::State& State)
{
    TFixture& f = Fixture();
    for (auto _ : State) {
        TMemoryStream file;
        file.LoadFromFile(f.CodeStream);
        TCVBitmap bitmap;
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        J2KReadStream(&file, bitmap, params, false, progress);
        if (aborting)
            State.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap.GetScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

void BM_DecodeOpjDecompress(benchmark::State& State)
{
    TFixture& f = Fixture();
    RunTool(State,
            "opj_decompress -i " + f.CodeStream + " -o " + (f.Folder / "opj-out.ppm").string() + " >/dev/null 2>&1");
}

void BM_EncodeCodec(benchmark::State& State)
{
    TFixture& f = Fixture();
    for (auto _ : State) {
        TMemoryStream out;
        TIOParamsVals params(nullptr);
        TProgressRec progress;
        J2KWriteStream(&out, f.Picture, params, progress, kJ2KWriteCodeStream);
        out.SaveToFile((f.Folder / "codec-out.j2k").string());
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}

// The tool's defaults are the codec's lossless settings: 6 resolutions, LRCP, the colour transform.
void BM_EncodeOpjCompress(benchmark::State& State)
{
    TFixture& f = Fixture();
    RunTool(State, "opj_compress -i " + f.Ppm + " -o " + (f.Folder / "opj-out.j2k").string() + " >/dev/null 2>&1");
}

BENCHMARK(BM_DecodeCodec)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DecodeOpjDecompress)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EncodeCodec)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EncodeOpjCompress)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
