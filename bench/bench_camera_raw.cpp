// The camera RAW front end on a CRW file built like a camera's: a 3-megapixel JPEG preview and a small thumbnail
// in the heap, a 24-megapixel sensor. Extracting the preview (CVCRWGetJpeg: the heap walk, a size probe of each
// picture, the decode) is timed beside djpeg decoding the bare preview file, so the difference is the walk's own
// cost; the sensor entry point (identification, the working picture's allocation, the loader over the heap's
// zero data) is timed on its own. A 24-megapixel compressed CRW made by the tests' encoder is decoded through the
// sensor entry point and developed end to end (balance, interpolation, RGB, 24-bit output), with the time of each
// stage reported: the reader alone, beside no other decoder.
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_colour.h"
#include "codecs/camera_raw/camera_raw_internal.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "support/scratch_folder.h"
#include "tests/codecs/camera_raw/camera_raw_builder.h"
#include "tests/codecs/camera_raw/camera_raw_encoders.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qm::test::camera_raw;

constexpr int32_t kPreviewWidth = 2048;
constexpr int32_t kPreviewHeight = 1536;
constexpr uint32_t kSensorWidth = 6000;
constexpr uint32_t kSensorHeight = 4000;

std::vector<uint8_t> EncodeJpeg(int32_t Width, int32_t Height)
{
    TCVBitmap picture;
    qm::bench::PaintPhotograph(picture, Width, Height, 4, 2);
    TMemoryStream out;
    TIOParamsVals params(nullptr);
    params.JPEG_Quality = 80;
    TProgressRec progress;
    WriteJPegStream(&out, picture, params, progress);
    const uint8_t* bytes = static_cast<const uint8_t*>(out.GetMemory());
    return {bytes, bytes + out.GetSize()};
}

// Writes Bytes to the file Name in Folder; returns its path.
std::string WriteScratchFile(const qm::test::TScratchFolder& Folder, const std::string& Name,
                             const std::vector<uint8_t>& Bytes)
{
    const std::string path = Folder.Prefix() + Name;
    TMemoryStream file;
    file.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    file.SaveToFile(path);
    return path;
}

struct TFixture
{
    qm::test::TScratchFolder Folder;
    std::string PreviewFile;
    std::vector<uint8_t> Crw;

    TFixture()
    {
        const std::vector<uint8_t> preview = EncodeJpeg(kPreviewWidth, kPreviewHeight);
        PreviewFile = WriteScratchFile(Folder, "preview.jpg", preview);
        Crw = MakeCanonCRW("Canon EOS D60", kSensorWidth, kSensorHeight, {EncodeJpeg(160, 120), preview});
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// A 24-megapixel compressed CRW with low bits, as the tests' encoder writes it: a sensor of a stored width
// identification knows (3152), rows of a smooth picture with noise in the low bits, table set 0.
constexpr int32_t kCompressedWidth = 3152;
constexpr int32_t kCompressedHeight = 7616;

struct TCompressedFixture
{
    std::vector<uint8_t> Crw;

    TCompressedFixture()
    {
        std::vector<uint16_t> samples(static_cast<size_t>(kCompressedWidth) * kCompressedHeight);
        uint32_t noise = 1;
        for (int32_t r = 0; r < kCompressedHeight; ++r)
            for (int32_t c = 0; c < kCompressedWidth; ++c) {
                noise = noise * 1103515245u + 12345u;
                const uint32_t smooth = 256 + (static_cast<uint32_t>(r) * 3 + static_cast<uint32_t>(c) * 5) % 3000;
                samples[static_cast<size_t>(r) * kCompressedWidth + c] =
                    static_cast<uint16_t>(smooth + ((noise >> 16) & 15));
            }
        Crw = MakeCompressedCRW("Canon PowerShot Bench", samples, kCompressedWidth, kCompressedHeight, 0, true);
    }
};

TCompressedFixture& CompressedFixture()
{
    static TCompressedFixture fixture;
    return fixture;
}

void BM_ExtractPreview(benchmark::State& State)
{
    const std::vector<uint8_t>& crw = Fixture().Crw;
    for (auto _ : State) {
        TCVMemStream stream(crw.data(), static_cast<int32_t>(crw.size()));
        TCVBitmap preview;
        CVCRWGetJpeg(preview, &stream);
        if (preview.GetWidth() != kPreviewWidth)
            State.SkipWithError("preview not found");
        benchmark::DoNotOptimize(preview.GetScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kPreviewWidth} * kPreviewHeight);
}

void BM_DecodePreviewDjpeg(benchmark::State& State)
{
    qm::bench::RunTool(State, "djpeg -pnm -outfile /dev/null " + Fixture().PreviewFile,
                       int64_t{kPreviewWidth} * kPreviewHeight);
}

// Reads a file's sensor data through the sensor entry point, once per iteration.
void ReadSensor(benchmark::State& State, const std::vector<uint8_t>& File, int64_t Pixels, const char* Failure)
{
    for (auto _ : State) {
        TCVMemStream stream(File.data(), static_cast<int32_t>(File.size()));
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborted{false};
        TProgressRec progress;
        progress.AbortFlag = &aborted;
        TCVRawSensor sensor;
        if (!CVReadCameraRAWSensor(&stream, params, progress, sensor))
            State.SkipWithError(Failure);
        benchmark::DoNotOptimize(sensor.Samples.data());
    }
    State.SetItemsProcessed(State.iterations() * Pixels);
}

void BM_IdentifyAndAllocateSensor(benchmark::State& State)
{
    ReadSensor(State, Fixture().Crw, int64_t{kSensorWidth} * kSensorHeight, "not identified");
}

// The compressed CRW decoded through the sensor entry point (identification, the working picture, the loader).
void BM_DecodeCompressedCrw(benchmark::State& State)
{
    ReadSensor(State, CompressedFixture().Crw, int64_t{kCompressedWidth} * kCompressedHeight, "not decoded");
}

// The compressed CRW developed end to end: the whole load through the reader.
void BM_DevelopCompressedCrw(benchmark::State& State)
{
    const std::vector<uint8_t>& crw = CompressedFixture().Crw;
    for (auto _ : State) {
        TCVMemStream stream(crw.data(), static_cast<int32_t>(crw.size()));
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborted{false};
        TProgressRec progress;
        progress.AbortFlag = &aborted;
        TCVBitmap picture;
        CVReadCameraRAWStream(&stream, picture, params, progress, false);
        if (aborted || picture.IsEmpty())
            State.SkipWithError("not developed");
        State.counters["megapixels"] = picture.GetWidth() * static_cast<double>(picture.GetHeight()) / 1e6;
        benchmark::DoNotOptimize(picture.GetScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kCompressedWidth} * kCompressedHeight);
}

// The same development stage by stage, each stage's mean time a counter (in milliseconds).
void BM_DevelopStages(benchmark::State& State)
{
    using namespace qm::camera_raw;
    using TClock = std::chrono::steady_clock;
    const std::vector<uint8_t>& crw = CompressedFixture().Crw;
    const auto curve = std::make_unique<std::array<double, kCurveEntries>>();
    double load = 0, balance = 0, interpolate = 0, rgb = 0, output = 0;
    const auto since = [](TClock::time_point& Start) {
        const TClock::time_point now = TClock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - Start).count();
        Start = now;
        return ms;
    };
    for (auto _ : State) {
        TCVMemStream stream(crw.data(), static_cast<int32_t>(crw.size()));
        std::atomic<bool> aborted{false};
        const auto s = MakeRawState();
        s->Stream = &stream;
        s->Progress.AbortFlag = &aborted;
        TClock::time_point at = TClock::now();
        if (recognise_camera(*s) != 0) {
            State.SkipWithError("not identified");
            break;
        }
        s->WorkHeight = s->Height;
        s->WorkWidth = s->Width;
        s->Image.assign(static_cast<size_t>(s->Height) * static_cast<size_t>(s->Width) * 4, 0);
        s->LoadRaw(*s);
        if (s->LoadAbandoned || aborted) {
            State.SkipWithError("load abandoned");
            break;
        }
        load += since(at);
        apply_white_balance(*s);
        balance += since(at);
        s->Trim = 1;
        bilinear_interpolate(*s);
        interpolate += since(at);
        to_rgb_with_matrix(*s);
        rgb += since(at);
        TCVBitmap picture;
        write_ppm(*s, picture, *curve);
        output += since(at);
        benchmark::DoNotOptimize(picture.GetScanLine(0));
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(State.iterations(), 1));
    State.counters["load_ms"] = load / n;
    State.counters["balance_ms"] = balance / n;
    State.counters["interpolate_ms"] = interpolate / n;
    State.counters["rgb_ms"] = rgb / n;
    State.counters["output_ms"] = output / n;
}

BENCHMARK(BM_ExtractPreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePreviewDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdentifyAndAllocateSensor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeCompressedCrw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DevelopCompressedCrw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DevelopStages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
