// The thumbnail row of the peer comparison: every JPEG of a folder into a thumbnail view with one loader, timed
// from handing the view the files until every cell holds its picture (wall clock, as a user waits for it).
//   bench_peer_thumbnails <folder> <first-thumbnail.ppm> [--cell 100]
// Prints "seconds <value>" and "loaded <n> of <m>", and writes the first file's thumbnail for the runner to set
// beside vipsthumbnail's.
#include "bench/peers/peer_program.h"
#include "bench/qt_bench_main.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace qm::peers;

std::vector<std::string> JpegsIn(const std::string& Folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        if (entry.path().extension() == ".jpg")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// How often the wait looks at the cells. A millisecond adds at most that to a figure of seconds; a finer poll takes
// the loader's time away from it when the run is held to one core.
constexpr std::chrono::milliseconds kPoll{1};

// What the paint pass asks of loading for every cell, then the wait until each cell has its picture.
void FillView(TCorvaneMView& View)
{
    const int32_t count = View.GetImageCount();
    for (int32_t i = 0; i < count; ++i)
        View.FetchImageForDrawing(i);
    View.LookAheadAndRelease(0, count - 1);
    for (int32_t i = 0; i < count; ++i)
        while (View.GetImageWidth(i) == 0)
            std::this_thread::sleep_for(kPoll);
}

void SaveThumbnail(TCorvaneMView& View, const std::string& Output)
{
    TCVBitmap thumbnail;
    View.CopyToCVBitmap(0, &thumbnail);
    if (thumbnail.GetPixelFormat() != cv24RGB)
        thumbnail.ConvertToPixelFormat(cv24RGB);
    std::vector<uint8_t> row(static_cast<size_t>(thumbnail.GetWidth()) * 3);
    WritePnm(Output, {thumbnail.GetWidth(), thumbnail.GetHeight(), 3}, [&](int32_t y) {
        const uint8_t* p = thumbnail.GetScanLine(y);
        for (size_t x = 0; x < row.size(); x += 3) {
            row[x] = p[x + 2];
            row[x + 1] = p[x + 1];
            row[x + 2] = p[x];
        }
        return row.data();
    });
}

int Run(int argc, char** argv)
{
    const std::vector<std::string> args = Positional(argc, argv);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_peer_thumbnails <folder> <first-thumbnail.ppm> [--cell N]\n");
        return 2;
    }
    const int32_t cell = std::stoi(Option(argc, argv, "cell", "100"));
    const std::vector<std::string> files = JpegsIn(args[0]);
    auto view = MakeComponent<TCorvaneMView>(nullptr);
    // Room for every cell at once, so that each file is loaded for showing and none waits for a scroll.
    view->SetBounds(0, 0, 4000, 4000);
    view->SetStoreType(cvtThumb);
    view->SetThumbWidth(cell);
    view->SetThumbHeight(cell);
    view->SetThreadPoolSize(1);
    const double seconds = TimeOf([&] {
        for (const std::string& file : files)
            view->SetImageFileName(view->AppendImage(), file);
        view->Deselect();
        view->SetGridWidth(-1);
        view->UpdateCoords(); // a view without a window is laid out by hand
        FillView(*view);
    });
    int32_t loaded = 0;
    for (int32_t i = 0; i < view->GetImageCount(); ++i)
        loaded += view->GetImageWidth(i) > 0 ? 1 : 0;
    PrintSeconds(seconds);
    std::printf("loaded %d of %zu\n", loaded, files.size());
    if (!files.empty())
        SaveThumbnail(*view, args[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunWithQtComponents(argc, argv, [&] {
        return qm::peers::ReportingErrors("bench_peer_thumbnails", [&] { return Run(argc, argv); });
    });
}
