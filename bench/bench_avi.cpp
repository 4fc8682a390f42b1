// Reading every frame of a 640 x 480, 250-frame motion-JPEG AVI file: through the I/O component (OpenAVIFile,
// LoadFromAVI of each frame in turn, CloseAVIFile), and ffmpeg decoding the same file to blue, green, red rows
// (`ffmpeg -i f.avi -f rawvideo -pix_fmt bgr24 -y /dev/null`) in the same run. The file is made by ffmpeg:
//   ffmpeg -f lavfi -i testsrc=size=640x480:rate=25 -frames:v 250 -c:v mjpeg f.avi
// QM_BENCH_AVI names an existing file to read instead.
#include "io/component/corvane_io.h"
#include "qt_bench_main.h"
#include "video_bench.h"

namespace {

constexpr int32_t kFrames = 250;

const std::string& File()
{
    static const std::string name =
        qm::bench::VideoBenchFile("QM_BENCH_AVI", "-f lavfi -i testsrc=size=640x480:rate=25 -frames:v 250 -c:v mjpeg");
    return name;
}

void BM_LoadFromAVI(benchmark::State& State)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    // Made (by ffmpeg) before the timing starts.
    const std::string& file = File();
    for (auto _ : State) {
        if (io->OpenAVIFile(file) != kFrames)
            State.SkipWithError("the file does not open");
        for (int32_t i = 0; i < kFrames; ++i)
            io->LoadFromAVI(i);
        if (io->GetAborting())
            State.SkipWithError("a frame failed");
        io->CloseAVIFile();
    }
}
BENCHMARK(BM_LoadFromAVI)->Unit(benchmark::kMillisecond)->UseRealTime();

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
