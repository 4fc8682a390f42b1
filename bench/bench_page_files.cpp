// Multi-page files: CVOptimizeGIF on a 60-frame 640 x 480 animation whose frames change only in a moving 64 x 64
// square, beside gifsicle -O1 on the same file; and a page inserted into the middle of a 100-page TIFF, beside
// tiffcp building the same 101-page file. Wall-clock times; scripts/bench-compare.sh runs the pairs in turns.
// Goals: at most 2 times gifsicle's time (gifsicle works on the coded frames and never composes whole ones),
// and no more than tiffcp's.
#include "bench/bench_tools.h"
#include "io/component/corvane_io.h"
#include "io/files/page_files.h"
#include "platform/base/component.h"
#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t kFrames = 60;
constexpr int32_t kFrameWidth = 640;
constexpr int32_t kFrameHeight = 480;
constexpr int32_t kSquare = 64;
constexpr int32_t kPages = 100;
constexpr int32_t kPageWidth = 320;
constexpr int32_t kPageHeight = 240;

// A background of 16 colour tiles, with a square of its own colour at a place that moves with the frame.
std::unique_ptr<TCVBitmap> Frame(int32_t Index, int32_t Width = kFrameWidth, int32_t Height = kFrameHeight)
{
    auto frame = std::make_unique<TCVBitmap>(Width, Height, cv24RGB);
    const int32_t left = 8 + Index * 9;
    const int32_t top = 16 + Index * 6;
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = frame->GetScanLine(y);
        for (int32_t x = 0; x < Width; ++x) {
            const bool inSquare = x >= left && x < left + kSquare && y >= top && y < top + kSquare;
            const int32_t tile = (x / 80 + y / 60) % 16;
            row[3 * x] = inSquare ? 250 : static_cast<uint8_t>(tile * 16);
            row[3 * x + 1] = inSquare ? 40 : static_cast<uint8_t>(255 - tile * 12);
            row[3 * x + 2] = inSquare ? 60 : static_cast<uint8_t>(tile * 7);
        }
    }
    return frame;
}

// The inputs, made once: the animation (whole frames written one by one, put together by gifsicle) and the
// 100-page TIFF (one page written by the library, repeated by tiffcp), with the page to insert.
struct TFixture
{
    std::filesystem::path Folder;
    std::string Animation;
    std::string Pages;
    std::string Copy;
    std::unique_ptr<TCVBitmap> Page;
    bool Ready = false;

    TFixture()
        : Folder(std::filesystem::temp_directory_path() / ("qm_bench_page_files_" + std::to_string(getpid()))),
          Animation((Folder / "anim.gif").string()), Pages((Folder / "pages.tif").string()),
          Copy((Folder / "copy.tif").string())
    {
        std::filesystem::create_directories(Folder);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        std::string frames;
        for (int32_t i = 0; i < kFrames; ++i) {
            auto frame = Frame(i);
            io->SetAttachedCVBitmap(frame.get());
            io->Params().BitsPerSample = 8;
            // Appended piece by piece: GCC 12 warns falsely of overlapping copies in "literal" + std::string.
            std::string file = "f";
            file += std::to_string(100 + i);
            file += ".gif";
            const std::string name = (Folder / file).string();
            io->SaveToFileGIF(name);
            frames += " " + name;
        }
        Page = Frame(kFrames, kPageWidth, kPageHeight);
        io->SetAttachedCVBitmap(Page.get());
        const std::string page = (Folder / "page.tif").string();
        io->SaveToFileTIFF(page);
        std::string pages;
        for (int32_t i = 0; i < kPages; ++i)
            pages += " " + page;
        Ready = std::system(("gifsicle --loopcount=forever -d 5" + frames + " > " + Animation).c_str()) == 0 &&
                std::system(("tiffcp" + pages + " " + Pages).c_str()) == 0;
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

void BM_OptimizeGIF(benchmark::State& State)
{
    TFixture& f = Fixture();
    if (!f.Ready) {
        State.SkipWithError("gifsicle or tiffcp is missing");
        return;
    }
    const std::string out = (f.Folder / "optimised.gif").string();
    for (auto _ : State)
        CVOptimizeGIF(f.Animation, out);
    State.SetItemsProcessed(State.iterations() * kFrames);
}
BENCHMARK(BM_OptimizeGIF)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GifsicleO1(benchmark::State& State)
{
    TFixture& f = Fixture();
    qm::bench::RunTool(State, "gifsicle -O1 " + f.Animation + " -o " + (f.Folder / "gifsicle.gif").string(), kFrames);
}
BENCHMARK(BM_GifsicleO1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The page goes in before page 50 of a fresh copy of the file each time; the copy is made outside the timing.
void BM_InsertTIFFPage(benchmark::State& State)
{
    TFixture& f = Fixture();
    if (!f.Ready) {
        State.SkipWithError("gifsicle or tiffcp is missing");
        return;
    }
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(f.Page.get());
    io->Params().SetImageIndex(kPages / 2);
    for (auto _ : State) {
        State.PauseTiming();
        std::filesystem::copy_file(f.Pages, f.Copy, std::filesystem::copy_options::overwrite_existing);
        State.ResumeTiming();
        if (io->InsertToFileTIFF(f.Copy) != kPages + 1)
            State.SkipWithError("the page was not inserted");
    }
}
BENCHMARK(BM_InsertTIFFPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// tiffcp writes the same 101 pages: the first 50 of the file, the new page, the other 50.
void BM_TiffcpInsert(benchmark::State& State)
{
    TFixture& f = Fixture();
    std::string first = f.Pages;
    std::string last = f.Pages;
    for (int32_t i = 0; i < kPages; ++i)
        (i < kPages / 2 ? first : last).append(",").append(std::to_string(i));
    const std::string command = "tiffcp " + first + " " + (f.Folder / "page.tif").string() + " " + last + " " +
                                (f.Folder / "tiffcp.tif").string();
    qm::bench::RunTool(State, command, kPages + 1);
}
BENCHMARK(BM_TiffcpInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}
