// Filling a 1920 x 1080 thumbnail view from 200 JPEG files of 12 megapixels (made by cjpeg) through the loader
// thread with 1 and with 5 loads at once, beside vipsthumbnail making thumbnails of the same files at the same
// cell size in as many processes of one thread each. Wall-clock times. Goal: with 5 loads, within 1.5 times
// vipsthumbnail's time on 5 threads.
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "qt_bench_main.h"
#include "view/thumbnails/thumbnail_view.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kFiles = 200;
constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000; // 12 megapixels
constexpr int32_t kCell = 100;

// The 200 files: one JPEG written by cjpeg from a photograph-like picture, and copies of it.
struct TFixture
{
    std::filesystem::path Folder;
    std::vector<std::string> Files;
    bool Ready = false;

    TFixture()
    {
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_thumbnail_loading_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder / "vips");
        const std::string ppm = (Folder / "picture.ppm").string();
        {
            TCVBitmap picture;
            qm::bench::PaintPhotograph(picture, kWidth, kHeight, 4, 2);
            qm::bench::WritePpm(picture, ppm);
        }
        const std::string first = (Folder / "p0.jpg").string();
        Ready = std::system(("cjpeg -quality 85 -outfile " + first + " " + ppm).c_str()) == 0;
        std::filesystem::remove(ppm);
        Files.push_back(first);
        for (int32_t i = 1; i < kFiles && Ready; ++i) {
            std::string name = "p";
            name += std::to_string(i);
            name += ".jpg";
            Files.push_back((Folder / name).string());
            std::filesystem::copy_file(first, Files.back());
        }
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// What the paint pass asks of loading, until every cell has its picture.
void FillView(TCorvaneMView& View)
{
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t i = 0; i < View.GetImageCount(); ++i)
        if (View.IsVisible(i)) {
            first = first < 0 ? i : first;
            last = i;
            View.FetchImageForDrawing(i);
        }
    View.LookAheadAndRelease(first, last);
    for (int32_t i = first; i <= last && i >= 0; ++i)
        while (View.GetImageWidth(i) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void BM_LoaderThread(benchmark::State& State)
{
    TFixture& f = Fixture();
    if (!f.Ready) {
        State.SkipWithError("cjpeg failed");
        return;
    }
    for (auto _ : State) {
        auto view = MakeComponent<TCorvaneMView>(nullptr);
        view->SetBounds(0, 0, 1920, 1080);
        view->SetStoreType(cvtThumb);
        view->SetThumbWidth(kCell);
        view->SetThumbHeight(kCell);
        view->SetThreadPoolSize(static_cast<int32_t>(State.range(0)));
        for (const std::string& file : f.Files)
            view->SetImageFileName(view->AppendImage(), file);
        view->Deselect();
        view->SetGridWidth(-1);
        view->UpdateCoords(); // a view without a window is laid out by hand
        FillView(*view);
    }
    State.SetItemsProcessed(State.iterations() * kFiles);
    State.SetLabel(std::to_string(State.range(0)) + " loads");
}
BENCHMARK(BM_LoaderThread)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The files shared out among as many vipsthumbnail processes as loads, each on one thread.
void BM_VipsThumbnail(benchmark::State& State)
{
    TFixture& f = Fixture();
    const auto processes = static_cast<int32_t>(State.range(0));
    const std::string command = "cd " + f.Folder.string() + " && ls p*.jpg | VIPS_CONCURRENCY=1 xargs -P " +
                                std::to_string(processes) + " -n " + std::to_string(kFiles / processes) +
                                " vipsthumbnail -s " + std::to_string(kCell) + "x" + std::to_string(kCell) +
                                " -o vips/%s.v";
    qm::bench::RunTool(State, command, kFiles);
    State.SetLabel(std::to_string(processes) + " threads");
}
BENCHMARK(BM_VipsThumbnail)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}
