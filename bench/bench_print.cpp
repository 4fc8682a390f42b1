// Printing a 24-megapixel picture (6000 x 4000) fitted to a letter page at 300 dpi into a PDF file through the
// program's printer, beside ImageMagick making the same page: `convert pic.ppm -resize 2550x3300 -density 300
// out.pdf` (GraphicsMagick's `gm convert` with the same arguments where ImageMagick may not write PDF files).
// Goal: within 1.5 x the tool's time. Wall-clock times, since the tool runs as a child process (its
// time includes reading the picture file and starting up).
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "bench/qt_bench_main.h"
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "platform/base/component.h"
#include "platform/ui/printing/printer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int64_t kPagePixels = int64_t{2550} * 3300;

struct TFixture
{
    std::filesystem::path Folder;
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);

    TFixture()
    {
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_print_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        qm::bench::PaintPhotograph(*IO->GetCVBitmap(), kWidth, kHeight, 3, 1);
        qm::bench::WritePpm(*IO->GetCVBitmap(), File("pic.ppm"));
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
    TFixture(const TFixture&) = delete;
    TFixture& operator=(const TFixture&) = delete;

    std::string File(const std::string& Name) const { return (Folder / Name).string(); }
};

TFixture* gFixture = nullptr;

TFixture& Fixture()
{
    if (gFixture == nullptr)
        gFixture = new TFixture;
    return *gFixture;
}

void BM_PrintToPdf(benchmark::State& State)
{
    TFixture& f = Fixture();
    TPrinter& printer = *Printer();
    printer.DeviceMode().PaperSize = DMPAPER_LETTER;
    printer.SetOrientation(poPortrait);
    printer.SetResolution(300);
    printer.SetOutputFileName(f.File("ours.pdf"));
    for (auto _ : State) {
        if (!printer.BeginDoc()) {
            State.SkipWithError("the print job could not start");
            break;
        }
        f.IO->PrintImage(nullptr, 0, 0, 0, 0, cvvpCENTER, cvhpCENTER, cvsFITTOPAGE, 0, 0, 1.0);
        if (!printer.EndDoc())
            State.SkipWithError("the print job failed");
    }
    printer.SetOutputFileName("");
    State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.File("ours.pdf")));
    State.SetItemsProcessed(State.iterations() * kPagePixels);
}
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImageMagick(benchmark::State& State)
{
    TFixture& f = Fixture();
    // Another `convert` may stand earlier on the PATH: ImageMagick by its own name where it has one.
    const std::string convert =
        std::filesystem::exists("/usr/bin/convert-im6.q16") ? "/usr/bin/convert-im6.q16" : "convert";
    qm::bench::RunTool(State,
                       convert + " " + f.File("pic.ppm") + " -resize 2550x3300 -density 300 " + f.File("im.pdf") +
                           " 2>/dev/null",
                       kPagePixels);
    State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.File("im.pdf")));
}
BENCHMARK(BM_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same page made by GraphicsMagick, for machines whose ImageMagick policy forbids writing PDF files (Debian's
// does).
void BM_GraphicsMagick(benchmark::State& State)
{
    TFixture& f = Fixture();
    qm::bench::RunTool(State,
                       "gm convert " + f.File("pic.ppm") + " -resize 2550x3300 -density 300 " + f.File("gm.pdf") +
                           " 2>/dev/null",
                       kPagePixels);
    State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.File("gm.pdf")));
}
BENCHMARK(BM_GraphicsMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {
        delete gFixture;
        gFixture = nullptr;
    });
}
