// Vector object files: a CVV stream of 10,000 mixed objects sharing 100 bitmaps written and read back, and the
// import of a DXF drawing of 100,000 lines and arcs written by ezdxf, beside ezdxf reading the same file (its times
// include starting the interpreter and importing the module, as a user running it would see).
#include "bench/qt_bench_main.h"
#include "core/base/streams.h"
#include "vector/view/corvane_vect.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kObjects = 10000;
constexpr int32_t kBitmaps = 100;
// Must stay even, because the script writes one line and one arc per pass over half this count; 5
// would give 2 passes and 4 entities, and the count check in BM_ImportDXF would fail.
constexpr int32_t kDXFEntities = 100000;

// Every kind but the user class, in turn; each bitmap object shows one of kBitmaps 32 x 32 pictures.
TComponentPtr<TCorvaneVect> MixedObjects()
{
    auto view = MakeComponent<TCorvaneVect>(nullptr);
    view->GetCVBitmap()->Allocate(2000, 2000, cv24RGB);
    std::vector<std::unique_ptr<TCVBitmap>> pictures;
    for (int32_t i = 0; i < kBitmaps; ++i) {
        auto b = std::make_unique<TCVBitmap>();
        b->Allocate(32, 32, cv24RGB);
        // A row is 32 pixels of 3 bytes, hence 96. The term i * 7 makes the first byte of each of
        // the 100 pictures different, so no two pictures are equal.
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 96; ++x)
                b->GetScanLine(y)[x] = static_cast<uint8_t>(x * 3 + y * 5 + i * 7);
        pictures.push_back(std::move(b));
    }
    constexpr TCVVObjectKind kinds[] = {cvkLINE,  cvkBOX,      cvkELLIPSE, cvkARC,  cvkBITMAP,   cvkTEXT,
                                        cvkRULER, cvkPOLYLINE, cvkANGLE,   cvkMEMO, cvkLINELABEL};
    for (int32_t i = 0; i < kObjects; ++i) {
        const TCVVObjectKind kind = kinds[i % std::size(kinds)];
        // Corners stay within 0..1899, so the 60 x 40 boxes fit inside the 2000 x 2000 picture.
        const int32_t x = (i * 37) % 1900;
        const int32_t y = (i * 91) % 1900;
        const int32_t h = view->AddNewObject(kind, TRect{x, y, x + 60, y + 40}, 0x102030 + i);
        view->SetObjName(h, "object " + std::to_string(i));
        // Bitmap objects fall on i = 4, 15, 26 and so on; dividing by the 11 kinds numbers them 0,
        // 1, 2, and the remainder wraps, so i = 1104 gives 100 and shows picture 0 again. The
        // pointer passed is valid only until this function returns, when the pictures are freed.
        if (kind == cvkBITMAP)
            view->SetObjBitmap(
                h, pictures[static_cast<size_t>(i / static_cast<int32_t>(std::size(kinds))) % kBitmaps].get());
        if (kind == cvkTEXT || kind == cvkMEMO || kind == cvkLINELABEL)
            view->SetObjText(h, "text of object " + std::to_string(i));
        if (kind == cvkPOLYLINE)
            view->SetObjPolylinePoints(h, {TPoint{0, 0}, TPoint{20, 30}, TPoint{40, 5}, TPoint{60, 40}});
    }
    return view;
}

struct TFixture
{
    TComponentPtr<TCorvaneVect> Objects = MixedObjects();
    TMemoryStream Stream;
    // The process id keeps two runs at the same time out of each other's folder. Drawing is
    // initialised from this member, so Folder has to be declared before it.
    std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("qm-bench-vector-" + std::to_string(getpid()));
    std::string Drawing = (Folder / "lines_arcs.dxf").string();
    // Stays false when the interpreter or the module fails; the DXF benchmarks then skip, while
    // the CVV ones run regardless.
    bool DrawingReady = false;

    TFixture()
    {
        Objects->SaveToStreamCVV(&Stream);
        std::filesystem::create_directories(Folder);
        // Half lines, half arcs, over a 10,000-unit square, with the header's extents set.
        const std::string script = "import ezdxf\n"
                                   "doc = ezdxf.new('R2010')\n"
                                   "msp = doc.modelspace()\n"
                                   "for i in range(" +
                                   std::to_string(kDXFEntities / 2) +
                                   "):\n"
                                   "    x, y = (i * 37) % 10000, (i * 91) % 10000\n"
                                   "    msp.add_line((x, y), (x + 50, y + 20))\n"
                                   "    msp.add_arc((x, y), 25, i % 360, (i * 7) % 360)\n"
                                   "msp.reset_extents((0, 0, 0), (10050, 10050, 0))\n"
                                   "doc.saveas('" +
                                   Drawing + "')\n";
        const std::string scriptFile = (Folder / "make.py").string();
        // The stream is a temporary destroyed at the end of this statement, before the interpreter
        // opens the script.
        TCVWideFileStream(scriptFile, fmCreate).WriteBuffer(script.data(), static_cast<int32_t>(script.size()));
        DrawingReady = std::system(("/usr/bin/python3 " + scriptFile).c_str()) == 0;
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
    // A copy would delete the same folder from its own destructor while the other still used it.
    TFixture(const TFixture&) = delete;
    TFixture& operator=(const TFixture&) = delete;
};

std::unique_ptr<TFixture> gFixture;

// Builds the fixture on first use and keeps it for later calls. Benchmarks call it ahead of their
// loops, so the setup is not timed.
TFixture& Fixture()
{
    if (!gFixture)
        gFixture = std::make_unique<TFixture>();
    return *gFixture;
}

void BM_WriteCVV(benchmark::State& State)
{
    TFixture& f = Fixture();
    for (auto _ : State) {
        // A new stream each pass, so growing its memory from empty is part of the measured time.
        TMemoryStream out;
        f.Objects->SaveToStreamCVV(&out);
        benchmark::DoNotOptimize(out.GetMemory());
    }
    State.SetItemsProcessed(State.iterations() * kObjects);
}

void BM_ReadCVV(benchmark::State& State)
{
    TFixture& f = Fixture();
    // One view serves all passes: from the second on, loading starts with the objects of the pass
    // before still in it.
    auto view = MakeComponent<TCorvaneVect>(nullptr);
    for (auto _ : State) {
        // Saving and reading both move the position, so each load has to start from a rewound
        // stream.
        f.Stream.SetPosition(0);
        if (!view->LoadFromStreamCVV(&f.Stream))
            State.SkipWithError("the stream did not read");
    }
    State.SetItemsProcessed(State.iterations() * kObjects);
}

void BM_ImportDXF(benchmark::State& State)
{
    TFixture& f = Fixture();
    if (!f.DrawingReady) {
        State.SkipWithError("ezdxf (python3-ezdxf) could not write the drawing");
        return;
    }
    for (auto _ : State) {
        State.PauseTiming();
        // The view is new each pass so that the object count below reflects this import alone.
        auto view = MakeComponent<TCorvaneVect>(nullptr);
        view->GetCVBitmap()->Allocate(2000, 2000, cv24RGB);
        State.ResumeTiming();
        // 50,000 passes of the script, a line and an arc each, must arrive as exactly 100,000
        // objects; a dropped or merged entity counts as failure.
        if (!view->ImportDXF(f.Drawing) || view->ObjectsCount() != kDXFEntities)
            State.SkipWithError("the import failed");
        State.PauseTiming();
        // Destroyed by hand while the clock is paused; left to the end of the scope, freeing
        // 100,000 objects would be timed.
        view.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * kDXFEntities);
}

void BM_EzdxfRead(benchmark::State& State)
{
    TFixture& f = Fixture();
    if (!f.DrawingReady) {
        State.SkipWithError("ezdxf (python3-ezdxf) could not write the drawing");
        return;
    }
    // The shell consumes the double quotes and Python the single ones around the path.
    const std::string command = "/usr/bin/python3 -c \"import ezdxf; ezdxf.readfile('" + f.Drawing + "')\"";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0)
            State.SkipWithError(("failed: " + command).c_str());
    State.SetItemsProcessed(State.iterations() * kDXFEntities);
}

BENCHMARK(BM_WriteCVV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadCVV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportDXF)->Unit(benchmark::kMillisecond)->UseRealTime();
// The work happens in a child process, so wall-clock time is what counts; the pass count is fixed
// at 3 instead of being chosen by the library.
BENCHMARK(BM_EzdxfRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Dropping the fixture here deletes its temporary folder and its view without waiting for
    // static destruction.
    return qm::bench::RunQtBenchmarks(argc, argv, [] { gFixture.reset(); });
}
