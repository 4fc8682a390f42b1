// The picture view's outline pass over a magic-wand selection of a 24-megapixel picture, on a 1920 x 1080 client at
// fit and at 100 %: the marching outline drawn straight onto the window, as every tick of the outline timer draws it.
#include "bench/bench_picture.h"
#include "bench/qt_bench_main.h"
#include "view/picture/corvane_view.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kClientWidth = 1920;
constexpr int32_t kClientHeight = 1080;

enum TZoomCase : int64_t
{
    kFit,
    kActual
};

// A dark picture with a light blob whose border waves, so that the wand's outline is long and irregular.
bool InsideBlob(int32_t x, int32_t y)
{
    const double dx = x - kWidth / 2.0;
    const double dy = y - kHeight / 2.0;
    const double angle = std::atan2(dy, dx);
    const double radius = 1700 + 180 * std::sin(angle * 23) + 60 * std::sin(angle * 71);
    return dx * dx + dy * dy < radius * radius;
}

struct TBenchView : qm::bench::TViewOnForm<TCorvaneView>
{
    bool Ready = false;

    TBenchView() : TViewOnForm({2000, 1200}, {kClientWidth, kClientHeight})
    {
        View->SetScrollBars(ssNone);
        View->SetLegacyBitmap(false);
        TCVBitmap& b = *View->GetCVBitmap();
        if (!qm::bench::AllocateInMemory(b, kWidth, kHeight, cv24RGB))
            return;
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = b.GetScanLine(y);
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t v = InsideBlob(x, y) ? 220 : 30;
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uint8_t>(v + (x + y) % 3);
            }
        }
        View->Update();
        View->SetSelectionBase(cvsbBitmap);
        View->SelectMagicWand(kWidth / 2, kHeight / 2, cvspReplace);
        Ready = !View->GetSelectionMask()->IsEmpty();
    }

    void ZoomTo(int64_t zoom)
    {
        if (zoom == kFit)
            View->Fit();
        else
            View->SetZoom(100);
        // At 100 % the client shows the blob's left border, so that the outline crosses it.
        if (zoom == kActual)
            View->SetViewXY(kWidth / 2 - 1700 - kClientWidth / 4, kHeight / 2 - kClientHeight / 2);
        View->Invalidate();
        View->Perform(WM_PAINT, 0, 0);
        // Zooming and scrolling hold the outline back for a few ticks.
        for (int i = 0; i < 20 && (View->GetOutlinePause() > 0 || View->GetFilterDelay() > 0); ++i)
            View->AniPolyFunc(nullptr, false);
    }
};

std::unique_ptr<TBenchView> gBench;

TBenchView& Shared()
{
    if (!gBench)
        gBench = std::make_unique<TBenchView>();
    return *gBench;
}

// One tick of the outline timer: the outline steps on and is drawn onto the window.
void BM_OutlinePass(benchmark::State& state)
{
    TBenchView& bench = Shared();
    if (!bench.Ready) {
        state.SkipWithError("picture or selection failed");
        return;
    }
    bench.ZoomTo(state.range(0));
    TCorvaneView& v = *bench.View;
    TTimer* timer = v.GetOutlineTimer();
    for (auto _ : state) {
        v.AniPolyFunc(timer, true);
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) == kFit ? "fit" : "100%");
}

BENCHMARK(BM_OutlinePass)->Arg(kFit)->Arg(kActual)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] { gBench.reset(); });
}
