// Writing documents into memory beside GraphicsMagick writing the same pictures to files: a 300-dpi A4 typed page
// (2480 x 3508, one bit) as a Group 4 PDF (gm: -compress Fax), a 4000 x 3000 photograph as a JPEG PDF at quality
// 75, and the same photograph as a run-length PostScript page (gm: -compress RLE ps2:). Goal: each at most 1.0 x
// GraphicsMagick's time. Wall-clock times, since the tool runs as a child process (its times include reading
// the picture file and starting up).
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "codecs/compression/ccitt_tables.h"
#include "codecs/params/io_params.h"
#include "codecs/pdf/pdf_writer.h"
#include "codecs/pdf/ps_writer.h"
#include "codecs/pnm/pnm.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kA4Width = 2480;
constexpr int32_t kA4Height = 3508; // A4 at 300 dpi
constexpr int32_t kPhotoWidth = 4000;
constexpr int32_t kPhotoHeight = 3000;

struct TFixture
{
    std::filesystem::path Folder;
    TCVBitmap Page;
    TCVBitmap Photo;
    bool Failed = false;

    TFixture()
    {
        CVInitialize_tifccitt();
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_pdf_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        qm::bench::WriteTypedPage(File("page.pbm"), kA4Width, kA4Height);
        qm::bench::PaintPhotograph(Photo, kPhotoWidth, kPhotoHeight, 3, 1);
        qm::bench::WritePpm(Photo, File("photo.ppm"));
        // The page through our PBM reader, so that both sides code the same bits.
        TFileStream pbm(File("page.pbm"), fmOpenRead);
        TIOParamsVals params(nullptr);
        TProgressRec progress;
        PXMReadStream(&pbm, Page, params, progress, false);
        Failed = Page.GetPixelFormat() != cv1g || Page.GetWidth() != kA4Width;
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
    TFixture(const TFixture&) = delete;
    TFixture& operator=(const TFixture&) = delete;

    std::string File(const std::string& Name) const { return (Folder / Name).string(); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

enum TDocumentCase : int64_t
{
    kG4Page,
    kJpegPhoto,
    kRlePostScript,
};

void BM_WriteDocument(benchmark::State& State)
{
    TFixture& f = Fixture();
    if (f.Failed) {
        State.SkipWithError("the typed page could not be made");
        return;
    }
    const auto which = static_cast<TDocumentCase>(State.range(0));
    TCVBitmap& picture = which == kG4Page ? f.Page : f.Photo;
    int64_t bytes = 0;
    for (auto _ : State) {
        TIOParamsVals params(nullptr);
        params.PDF_Compression = which == kG4Page ? ioPDF_G4FAX : ioPDF_JPEG;
        params.PS_Compression = ioPS_RLE;
        params.JPEG_Quality = 75;
        TProgressRec progress;
        TMemoryStream stream;
        if (which == kRlePostScript)
            CVPostScriptSaveOneStep(&stream, picture, params, progress);
        else
            CVPDFSaveOneStep(&stream, picture, params, progress);
        bytes = stream.GetSize();
        benchmark::DoNotOptimize(stream.GetMemory());
    }
    State.counters["bytes"] = static_cast<double>(bytes);
    State.SetItemsProcessed(State.iterations() * int64_t{picture.GetWidth()} * picture.GetHeight());
}

void BM_GraphicsMagick(benchmark::State& State)
{
    TFixture& f = Fixture();
    const auto which = static_cast<TDocumentCase>(State.range(0));
    const std::string commands[] = {
        "gm convert " + f.File("page.pbm") + " -compress Fax " + f.File("page.pdf"),
        "gm convert " + f.File("photo.ppm") + " -compress JPEG -quality 75 " + f.File("photo.pdf"),
        "gm convert " + f.File("photo.ppm") + " -compress RLE ps2:" + f.File("photo.ps"),
    };
    const int64_t pixels = which == kG4Page ? int64_t{kA4Width} * kA4Height : int64_t{kPhotoWidth} * kPhotoHeight;
    qm::bench::RunTool(State, commands[which] + " 2>/dev/null", pixels);
}

} // namespace

BENCHMARK(BM_WriteDocument)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GraphicsMagick)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
