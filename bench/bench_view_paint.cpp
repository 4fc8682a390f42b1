// The picture view's repaint of a 1920 x 1080 client showing a 100-megapixel picture at fit, 100 % and 400 %
// (background, picture and the copy to the window), and a one-pixel scroll that renders and copies again.
#include "bench/bench_picture.h"
#include "bench/qt_bench_main.h"
#include "view/picture/corvane_view.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int32_t kSide = 10000;
constexpr int32_t kClientWidth = 1920;
constexpr int32_t kClientHeight = 1080;

enum TZoomCase : int64_t
{
    kFit,
    kActual,
    kFourfold
};

// One view on a form, made once: the picture's pixels are written once for every case.
struct TBenchView : qm::bench::TViewOnForm<TCorvaneView>
{
    bool Ready = false;

    TBenchView() : TViewOnForm({2000, 1200}, {kClientWidth, kClientHeight})
    {
        View->SetScrollBars(ssNone); // the client stays 1920 x 1080 at every zoom
        View->SetLegacyBitmap(false);
        TCVBitmap& b = *View->GetCVBitmap();
        if (!qm::bench::AllocateInMemory(b, kSide, kSide, cv24RGB))
            return;
        for (int32_t y = 0; y < kSide; ++y) {
            uint8_t* row = b.GetScanLine(y);
            for (int64_t i = 0; i < int64_t{kSide} * 3; ++i)
                row[i] = static_cast<uint8_t>(i * 7 + y * 13);
        }
        View->Update();
        Ready = true;
    }

    void ZoomTo(int64_t zoom)
    {
        if (zoom == kFit)
            View->Fit();
        else
            View->SetZoom(zoom == kActual ? 100 : 400);
        View->CenterImage();
    }
};

// Made on first use and freed by main while the Qt application still exists.
std::unique_ptr<TBenchView> gBench;

TBenchView& Shared()
{
    if (!gBench)
        gBench = std::make_unique<TBenchView>();
    return *gBench;
}

const char* Label(int64_t zoom)
{
    return zoom == kFit ? "fit" : zoom == kActual ? "100%" : "400%";
}

// A full repaint: the whole back buffer rendered again, then copied to the window.
void BM_FullRepaint(benchmark::State& state)
{
    TBenchView& bench = Shared();
    if (!bench.Ready) {
        state.SkipWithError("allocation failed");
        return;
    }
    bench.ZoomTo(state.range(0));
    TCorvaneView& v = *bench.View;
    const TRect client{0, 0, v.GetClientWidth(), v.GetClientHeight()};
    for (auto _ : state) {
        v.UpdateRect(client);
        v.Perform(WM_PAINT, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetLabel(Label(state.range(0)));
}

// One step of the scroll bar's arrow at 100 %: the origin moves a line and the view paints at once.
void BM_ScrollOneStep(benchmark::State& state)
{
    TBenchView& bench = Shared();
    if (!bench.Ready) {
        state.SkipWithError("allocation failed");
        return;
    }
    bench.ZoomTo(kActual);
    TCorvaneView& v = *bench.View;
    int32_t direction = 1;
    for (auto _ : state) {
        v.DoVertScroll(direction > 0 ? 3 : 4, 0);
        direction = -direction;
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_FullRepaint)->Arg(kFit)->Arg(kActual)->Arg(kFourfold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] { gBench.reset(); });
}
