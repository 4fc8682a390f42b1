// The thumbnail view's multi-image loads: a 300-frame 320 x 240 animated GIF (made by ImageMagick) and a 100-page
// 640 x 480 TIFF (one page by ImageMagick, repeated by tiffcp) loaded into a view that stores whole pictures,
// beside `convert anim.gif -coalesce` writing every composed frame as a PAM file and tifftopnm converting every
// page (split beforehand by tiffsplit, outside the timing). Wall-clock times; scripts/bench-compare.sh runs the
// pairs in turns. Goal: each load within 1.5 times its tool's time.
// Also a 250-frame 640 x 480 AVI and Ogg Theora file made by GStreamer's test source, loaded into the view, beside
// GStreamer decoding the same file to blue, green, red frames alone (`gst-launch-1.0 filesrc ! decodebin !
// videoconvert ! video/x-raw,format=BGR ! fakesink`). Goal: each load within 3 times the decode (the view also
// stores every frame).
#include "bench/bench_tools.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/component.h"
#include "qt_bench_main.h"
#include "view/thumbnails/thumbnail_view.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int32_t kFrames = 300;
constexpr int32_t kFrameWidth = 320;
constexpr int32_t kFrameHeight = 240;
constexpr int32_t kPages = 100;
constexpr int32_t kPageWidth = 640;
constexpr int32_t kPageHeight = 480;
constexpr int32_t kVideoFrames = 250;

// ImageMagick by its own name: another `convert` may stand earlier on the PATH.
std::string Convert()
{
    return access("/usr/bin/convert-im6.q16", X_OK) == 0 ? "/usr/bin/convert-im6.q16" : "convert";
}

// The file name of frame Index, appended in place: GCC 12 warns of a false overlap in a chain of concatenations.
std::string FrameName(int32_t Index)
{
    std::string name = "f";
    name += std::to_string(1000 + Index);
    name += ".ppm";
    return name;
}

// Colour tiles with a bright square that moves with the frame, so every frame differs.
std::unique_ptr<TCVBitmap> Frame(int32_t Index, int32_t Width, int32_t Height)
{
    auto frame = std::make_unique<TCVBitmap>(Width, Height, cv24RGB);
    const int32_t left = (Index * 7) % (Width - 32);
    const int32_t top = (Index * 5) % (Height - 32);
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = frame->GetScanLine(y);
        for (int32_t x = 0; x < Width; ++x) {
            const bool inSquare = x >= left && x < left + 32 && y >= top && y < top + 32;
            const int32_t tile = (x / 40 + y / 30 + Index) % 16;
            row[3 * x] = inSquare ? 250 : static_cast<uint8_t>(tile * 16);
            row[3 * x + 1] = inSquare ? 40 : static_cast<uint8_t>(255 - tile * 12);
            row[3 * x + 2] = inSquare ? 60 : static_cast<uint8_t>(x ^ y);
        }
    }
    return frame;
}

// The inputs, made once by the tools; Ready tells whether they could be made.
struct TFixture
{
    std::filesystem::path Folder;
    std::string Animation;
    std::string Pages;
    bool Ready = false;

    TFixture()
        : Folder(std::filesystem::temp_directory_path() / ("qm_bench_mio_" + std::to_string(getpid()))),
          Animation((Folder / "anim.gif").string()), Pages((Folder / "pages.tif").string())
    {
        std::filesystem::create_directories(Folder / "frames");
        std::filesystem::create_directories(Folder / "split");
        std::filesystem::create_directories(Folder / "out");
        for (int32_t i = 0; i < kFrames; ++i)
            qm::bench::WritePpm(*Frame(i, kFrameWidth, kFrameHeight), (Folder / "frames" / FrameName(i)).string());
        const std::string page = (Folder / "page.tif").string();
        qm::bench::WritePpm(*Frame(0, kPageWidth, kPageHeight), (Folder / "page.ppm").string());
        std::string pages;
        for (int32_t i = 0; i < kPages; ++i)
            pages += " " + page;
        const std::string folder = Folder.string();
        Ready = std::system((Convert() + " -delay 4 -loop 0 " + folder + "/frames/f*.ppm " + Animation).c_str()) == 0 &&
                std::system((Convert() + " " + folder + "/page.ppm -compress none " + page).c_str()) == 0 &&
                std::system(("tiffcp" + pages + " " + Pages).c_str()) == 0 &&
                std::system(("cd " + folder + "/split && tiffsplit " + Pages + " p").c_str()) == 0;
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
    TFixture(const TFixture&) = delete;
    TFixture& operator=(const TFixture&) = delete;
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// The video files, made once by GStreamer's test source.
struct TVideoFixture
{
    std::filesystem::path Folder;
    std::string Avi;
    std::string Ogg;
    bool Ready = false;

    TVideoFixture()
        : Folder(std::filesystem::temp_directory_path() / ("qm_bench_mio_video_" + std::to_string(getpid()))),
          Avi((Folder / "clip.avi").string()), Ogg((Folder / "clip.ogv").string())
    {
        std::filesystem::create_directories(Folder);
        const std::string source = "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(kVideoFrames) +
                                   " ! video/x-raw,width=640,height=480,framerate=25/1 ! ";
        Ready = std::system((source + "avimux ! filesink location=" + Avi).c_str()) == 0 &&
                std::system((source + "theoraenc ! oggmux ! filesink location=" + Ogg).c_str()) == 0;
    }
    ~TVideoFixture() { std::filesystem::remove_all(Folder); }
    TVideoFixture(const TVideoFixture&) = delete;
    TVideoFixture& operator=(const TVideoFixture&) = delete;
};

TVideoFixture& VideoFixture()
{
    static TVideoFixture fixture;
    return fixture;
}

void LoadIntoView(benchmark::State& State, const std::string& FileName, int32_t Expected, bool Ready)
{
    if (!Ready) {
        State.SkipWithError("a tool of scripts/install-deps.sh is missing");
        return;
    }
    for (auto _ : State) {
        auto view = MakeComponent<TCorvaneMView>(nullptr);
        view->SetStoreType(cvtNormal);
        view->GetCorvaneMIO()->LoadFromFile(FileName);
        if (view->GetImageCount() != Expected)
            State.SkipWithError("not every frame was loaded");
    }
    State.SetItemsProcessed(State.iterations() * Expected);
}

void BM_LoadGIF(benchmark::State& State)
{
    LoadIntoView(State, Fixture().Animation, kFrames, Fixture().Ready);
}
BENCHMARK(BM_LoadGIF)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ConvertCoalesce(benchmark::State& State)
{
    TFixture& f = Fixture();
    qm::bench::RunTool(State, Convert() + " " + f.Animation + " -coalesce " + (f.Folder / "out" / "c%03d.pam").string(),
                       kFrames);
}
BENCHMARK(BM_ConvertCoalesce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LoadTIFF(benchmark::State& State)
{
    LoadIntoView(State, Fixture().Pages, kPages, Fixture().Ready);
}
BENCHMARK(BM_LoadTIFF)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TifftopnmPages(benchmark::State& State)
{
    TFixture& f = Fixture();
    const std::string folder = f.Folder.string();
    qm::bench::RunTool(State,
                       "sh -c 'for p in " + folder + "/split/p*.tif; do tifftopnm $p > " + folder +
                           "/out/page.pnm 2>/dev/null || exit 1; done'",
                       kPages);
}
BENCHMARK(BM_TifftopnmPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LoadAVI(benchmark::State& State)
{
    LoadIntoView(State, VideoFixture().Avi, kVideoFrames, VideoFixture().Ready);
}
BENCHMARK(BM_LoadAVI)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void GStreamerDecode(benchmark::State& State, const std::string& FileName)
{
    qm::bench::RunTool(State,
                       "gst-launch-1.0 -q filesrc location=" + FileName +
                           " ! decodebin ! videoconvert ! video/x-raw,format=BGR ! fakesink",
                       kVideoFrames);
}

void BM_GStreamerDecodeAVI(benchmark::State& State)
{
    GStreamerDecode(State, VideoFixture().Avi);
}
BENCHMARK(BM_GStreamerDecodeAVI)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LoadOgg(benchmark::State& State)
{
    LoadIntoView(State, VideoFixture().Ogg, kVideoFrames, VideoFixture().Ready);
}
BENCHMARK(BM_LoadOgg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GStreamerDecodeOgg(benchmark::State& State)
{
    GStreamerDecode(State, VideoFixture().Ogg);
}
BENCHMARK(BM_GStreamerDecodeOgg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}
