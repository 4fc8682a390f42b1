// The thumbnail view's repaint of a 1920 x 1080 client full of 160 x 120 cells whose thumbnails are cached, and
// one page of scrolling that paints the next page from the cache. Goal: each under 16 ms.
#include "platform/ui/forms.h"
#include "qt_bench_main.h"
#include "view/thumbnails/thumbnail_view.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int32_t kClientWidth = 1920;
constexpr int32_t kClientHeight = 1080;
constexpr int32_t kCount = 600;

// One view on a form, filled once, with the thumbnails of its first pages cached by a first paint of each.
struct TBenchThumbs
{
    TComponentPtr<TForm> Form = MakeComponent<TForm>(nullptr);
    TCorvaneMView* View = nullptr;

    TBenchThumbs()
    {
        Form->SetBounds(0, 0, 2100, 1300);
        View = TComponent::Create<TCorvaneMView>(Form.get());
        View->SetParent(Form.get());
        View->SetBounds(0, 0, kClientWidth + 4, kClientHeight + 4);
        View->HandleNeeded();
        View->SetScrollBars(ssNone); // the client stays 1920 x 1080
        View->LockPaint();
        View->SetThumbWidth(160);
        View->SetThumbHeight(120);
        View->SetGridWidth(-1);
        TCVBitmap picture(320, 240, cv24RGB);
        for (int32_t i = 0; i < kCount; ++i) {
            for (int32_t y = 0; y < picture.GetHeight(); ++y) {
                uint8_t* row = picture.GetScanLine(y);
                for (int32_t x = 0; x < picture.GetWidth() * 3; ++x)
                    row[x] = static_cast<uint8_t>(x + y * 3 + i * 11);
            }
            View->SetCVBitmap(View->AppendImage(), &picture);
        }
        View->Deselect();
        View->UnLockPaint();
        for (const int32_t code : {SB_PAGEDOWN, SB_PAGEUP}) {
            PaintNow();
            View->Perform(WM_VSCROLL, static_cast<WPARAM>(code), 0);
        }
        PaintNow();
    }

    void PaintNow()
    {
        View->Invalidate();
        View->Perform(WM_PAINT, 0, 0);
    }
};

std::unique_ptr<TBenchThumbs> gBench;

TBenchThumbs& Shared()
{
    if (!gBench)
        gBench = std::make_unique<TBenchThumbs>();
    return *gBench;
}

// The whole client painted again from the cached thumbnails and copied to the window.
void BM_RepaintFromCache(benchmark::State& state)
{
    TBenchThumbs& bench = Shared();
    for (auto _ : state) {
        bench.PaintNow();
        benchmark::ClobberMemory();
    }
}

// A page down or up (alternately) and the paint it asks for.
void BM_ScrollOnePage(benchmark::State& state)
{
    TBenchThumbs& bench = Shared();
    bool down = true;
    for (auto _ : state) {
        bench.View->Perform(WM_VSCROLL, static_cast<WPARAM>(down ? SB_PAGEDOWN : SB_PAGEUP), 0);
        bench.View->Perform(WM_PAINT, 0, 0);
        down = !down;
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_RepaintFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] { gBench.reset(); });
}
