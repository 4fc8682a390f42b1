// Grabbing every frame of a 1920 x 1080, 100-frame motion-JPEG AVI file through the media graph (OpenMediaFile,
// LoadFromMediaFile of each frame in turn, CloseMediaFile), and ffmpeg decoding the same file to blue, green, red
// rows (`ffmpeg -i f.avi -f rawvideo -pix_fmt bgr24 -y /dev/null`) in the same run. The file is made by ffmpeg:
//   ffmpeg -f lavfi -i testsrc=size=1920x1080:rate=25 -frames:v 100 -c:v mjpeg -q:v 3 f.avi
// QM_BENCH_MEDIA names an existing file to read instead.
#include "io/component/corvane_io.h"
#include "qt_bench_main.h"
#include "video_bench.h"

namespace {

constexpr int32_t kFrames = 100;

const std::string& File()
{
    static const std::string name = qm::bench::VideoBenchFile(
        "QM_BENCH_MEDIA", "-f lavfi -i testsrc=size=1920x1080:rate=25 -frames:v 100 -c:v mjpeg -q:v 3");
    return name;
}

void BM_LoadFromMediaFile(benchmark::State& State)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    // Made (by ffmpeg) before the timing starts.
    const std::string& file = File();
    for (auto _ : State) {
        if (io->OpenMediaFile(file) != kFrames)
            State.SkipWithError("the file does not open");
        for (int32_t i = 0; i < kFrames; ++i)
            io->LoadFromMediaFile(i);
        if (io->GetAborting() || io->GetCVBitmap()->GetWidth() != 1920)
            State.SkipWithError("a frame failed");
        io->CloseMediaFile();
    }
}
BENCHMARK(BM_LoadFromMediaFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Ffmpeg(benchmark::State& State)
{
    qm::bench::RunFfmpegDecode(State, File());
}
BENCHMARK(BM_Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}
