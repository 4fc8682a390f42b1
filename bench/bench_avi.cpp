// Reading every frame of a 640 x 480, 250-frame motion-JPEG AVI file: through the I/O component (OpenAVIFile,
// LoadFromAVI of each frame in turn, CloseAVIFile), and ffmpeg decoding the same file to blue, green, red rows
// (`ffmpeg -i f.avi -f rawvideo -pix_fmt bgr24 -y /dev/null`) in the same run. The file is made by ffmpeg:
//   ffmpeg -f lavfi -i testsrc=size=640x480:rate=25 -frames:v 250 -c:v mjpeg f.avi
// QM_BENCH_AVI names an existing file to read instead.
#include "core/base/component_hooks.h"
#include "io/corvane_io.h"
#include "startup/startup.h"
#include "support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kFrames = 250;

struct TOwnFile
{
    qm::test::TScratchFolder Folder;
    std::string Name = Folder.Prefix() + "f.avi";
    TOwnFile()
    {
        const std::string command = "ffmpeg -v error -f lavfi -i testsrc=size=640x480:rate=25 -frames:v 250 "
                                    "-c:v mjpeg -y '" +
                                    Name + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
};

const std::string& File()
{
    static const std::string name = [] {
        if (const char* given = std::getenv("QM_BENCH_AVI"))
            return std::string(given);
        static TOwnFile own;
        return own.Name;
    }();
    return name;
}

void BM_LoadFromAVI(benchmark::State& State)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    for (auto _ : State) {
        if (io->OpenAVIFile(File()) != kFrames)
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
    const std::string command = "ffmpeg -v error -i '" + File() + "' -f rawvideo -pix_fmt bgr24 -y /dev/null";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0)
            State.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_Ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    CVRegisterComponentUnits();
    CVInitializeCorvane();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CVFinalizeCorvane();
    return 0;
}
