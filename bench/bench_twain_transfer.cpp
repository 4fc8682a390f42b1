// The SANE test device's 80 x 100 mm colour page at 600 dpi: acquired through CVTW_Acquire by buffered-memory
// transfer (the strips copied straight into the bitmap) from our TWAIN source over the device, and by
// `scanimage -d test --mode Color --resolution 600 --format=pnm` into /dev/null. SANE reads the test
// configuration of tests/data/sane (the test backend only). The session's proxy window needs the Qt application.
#include "bench/bench_tools.h"
#include "bench/qt_bench_main.h"
#include "core/bitmap/bitmap.h"
#include "io/acquire/twain_acquire.h"
#include "io/acquire/twain_params.h"
#include "platform/devices/scanner/sane_library.h"
#include "platform/services/twain/source_manager.h"
#include "platform/services/twain/twain_protocol.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void BM_TransferTwain(benchmark::State& State)
{
    TCVTWainParams params(nullptr);
    params.ShowSourceUI = false;
    if (!params.GetFromScanner()) {
        State.SkipWithError("no TWAIN source over the test device");
        return;
    }
    params.GetPixelType().SetCurrentValue(qm::twain::TWPT_RGB);
    params.GetBitDepth().SetCurrentValue(24);
    params.GetXResolution().SetCurrentValue(600);
    params.GetYResolution().SetCurrentValue(600);
    params.SetBufferedTransfer(true);
    TCVBitmap page;
    for (auto _ : State) {
        if (!CVTW_Acquire(&page, false, {}, params, nullptr, nullptr, params.SharedSession, 0, false)) {
            State.SkipWithError("acquisition failed");
            return;
        }
        benchmark::DoNotOptimize(page.GetScanLine(0));
    }
    State.SetLabel(std::to_string(page.GetWidth()) + " x " + std::to_string(page.GetHeight()));
    params.FreeResources();
    qm::twain::ResetSourceManager();
}
BENCHMARK(BM_TransferTwain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scanimage(benchmark::State& State)
{
    qm::bench::ScanimageColourPage(State);
}
BENCHMARK(BM_Scanimage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("SANE_CONFIG_DIR", QM_SOURCE_DIR "/tests/data/sane", 1);
    return qm::bench::RunQtBenchmarks(argc, argv, [] { qm::scanner::ShutdownScanners(); });
}
