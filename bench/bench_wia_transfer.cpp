// The SANE test device's 80 x 100 mm colour page at 600 dpi: acquired through TCVWia's banded transfer into a
// bitmap, and by `scanimage -d test --mode Color --resolution 600 --format=pnm` into /dev/null. SANE reads the
// test configuration of tests/data/sane (the test backend only).
#include "bench/bench_tools.h"
#include "core/bitmap/bitmap.h"
#include "io/acquire/wia.h"
#include "platform/devices/scanner/sane_library.h"
#include "platform/devices/scanner/scanner.h"
#include "platform/services/wia/memory_bitmap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void BM_TransferWia(benchmark::State& State)
{
    TCVWia wia(nullptr);
    TCVBitmap target;
    wia.TargetBitmap = &target;
    if (!wia.SetItemProperty(6147 /* horizontal resolution */, 600, nullptr)) {
        State.SkipWithError("the test device does not take 600 dpi");
        return;
    }
    for (auto _ : State) {
        if (!wia.Transfer(nullptr, false)) {
            State.SkipWithError("transfer failed");
            return;
        }
        benchmark::DoNotOptimize(target.GetScanLine(0));
    }
    State.SetLabel(std::to_string(target.GetWidth()) + " x " + std::to_string(target.GetHeight()));
}
BENCHMARK(BM_TransferWia)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scanner core's read of the same page alone, and its memory bitmap: the parts of the transfer's time.
void BM_ReadPage(benchmark::State& State)
{
    auto scanner = qm::scanner::TScanner::Open("test:0");
    if (!scanner || !scanner->SetNumber("resolution", 600).Ok()) {
        State.SkipWithError("the test device does not open at 600 dpi");
        return;
    }
    std::vector<uint8_t> bitmap;
    for (auto _ : State) {
        const qm::scanner::TPageResult page = scanner->ReadPage();
        scanner->Cancel();
        if (!page.Ok()) {
            State.SkipWithError("read failed");
            return;
        }
        if (State.range(0) != 0)
            benchmark::DoNotOptimize(qm::wia::WritePageBitmap(page.Page, 600, false, bitmap));
    }
}
BENCHMARK(BM_ReadPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scanimage(benchmark::State& State)
{
    qm::bench::ScanimageColourPage(State);
}
BENCHMARK(BM_Scanimage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("SANE_CONFIG_DIR", QM_SOURCE_DIR "/tests/data/sane", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qm::scanner::ShutdownScanners();
    return 0;
}
