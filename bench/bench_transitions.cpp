// One frame of each region family of the transitions at 1920 x 1080 (bars, shreds, speckles, sweeps): the
// region built and the next picture drawn through it. A transition keeps 60 frames a second below 8 ms.
// Then whole ticks of the transition engine on a 1920 x 1080 view (the frame composed and copied onto the
// view's canvas): a cross-fade and a pan-zoom, one thread; frames per second are reported.
#include "bench/qt_bench_main.h"
#include "core/base/random.h"
#include "platform/base/tick_count.h"
#include "platform/ui/windows/timer.h"
#include "view/picture/corvane_view.h"
#include "view/transitions/transition_engine.h"
#include "view/transitions/transition_regions.h"
#include "view/transitions/transitions.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

struct TBenchFrames
{
    TBitmap Frame;
    TBitmap Next;
    TBitmap Prev;

    TBenchFrames()
    {
        for (TBitmap* b : {&Frame, &Next, &Prev}) {
            b->SetPixelFormat(pf24bit);
            b->SetSize(kWidth, kHeight);
        }
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = Next.ScanLine(y);
            for (int32_t x = 0; x < 3 * kWidth; ++x)
                row[x] = static_cast<uint8_t>(x ^ y);
        }
        Frame.GetCanvas()->SetStretchBltMode(HALFTONE);
    }
};

std::unique_ptr<TBenchFrames> gFrames;

void BM_RegionFamily(benchmark::State& state, TCVTransitionType type)
{
    if (!gFrames)
        gFrames = std::make_unique<TBenchFrames>();
    const TEffectProc proc = CVTransitionList[static_cast<size_t>(type) - 1].Proc;
    qm::RandomSeed(1);
    for (auto _ : state) {
        proc(*gFrames->Frame.GetCanvas(), gFrames->Prev, gFrames->Next, Rect(0, 0, kWidth, kHeight), 1, 37);
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_RegionFamily, Bars, cvttCrisscrossWipeFromBottomRight)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegionFamily, Shreds, cvttShreddedToCenter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegionFamily, Speckles, cvttSpeckledWipeFromLeft)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegionFamily, Sweeps, cvttSweepClockwise)->Unit(benchmark::kMillisecond);

// The regions alone, without the copy through them.
void BM_BuildRegion(benchmark::State& state, int32_t family)
{
    const int32_t px = 710;
    const int32_t py = 400;
    qm::RandomSeed(1);
    for (auto _ : state) {
        qm::TRegion r = family == 0   ? qm::BarsRegion(2 * px, 2 * py, kWidth, kHeight, 21, 1, 1)
                        : family == 1 ? qm::ShredsRegion(px, py, kWidth, kHeight, 4, 4)
                                      : qm::SpecklesRegion(px, py, kWidth, kHeight, 2, 0);
        benchmark::DoNotOptimize(r);
    }
}

BENCHMARK_CAPTURE(BM_BuildRegion, Bars, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildRegion, Shreds, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildRegion, Speckles, 2)->Unit(benchmark::kMillisecond);

// A view of 1920 x 1080 with an engine whose clock stands still, so that a run never ends while it is timed.
struct TBenchEngine : qm::bench::TViewOnForm<TCorvaneView>
{
    std::unique_ptr<TCVTransitionEffects> Engine;
    TCVBitmap Source;

    TBenchEngine() : TViewOnForm({2000, 1200}, {kWidth, kHeight})
    {
        Engine = std::make_unique<TCVTransitionEffects>(View);
        Source.Allocate(4000, 3000, cv24RGB);
        for (int32_t y = 0; y < 3000; ++y) {
            uint8_t* row = Source.GetScanLine(y);
            for (int32_t x = 0; x < 3 * 4000; ++x)
                row[x] = static_cast<uint8_t>(x * 7 + y);
        }
    }
};

std::unique_ptr<TBenchEngine> gEngine;

void BM_EngineTick(benchmark::State& state, TCVTransitionType type)
{
    if (!gEngine)
        gEngine = std::make_unique<TBenchEngine>();
    TCVTransitionEffects& e = *gEngine->Engine;
    qm::SetTimersManual(true);
    qm::SetTickCountSource([] { return 0u; });
    e.Transition = type;
    e.PanZoomSource = &gEngine->Source;
    e.StartRect = Rect(0, 0, 4000, 3000);
    e.EndRect = Rect(1500, 1000, 2460, 1540);
    e.SetSizes(kWidth, kHeight);
    e.GetToPicture()->GetCanvas()->Draw(0, 0, gFrames ? gFrames->Next : *e.GetToPicture());
    e.Duration = 1000;
    e.Run(false);
    for (auto _ : state)
        qm::FireTimer(*e.GetTimer());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    e.Stop();
    qm::SetTickCountSource(nullptr);
    qm::SetTimersManual(false);
}

// The frame alone, composed and copied into a 24-bit picture, without the copy onto the view.
void BM_EngineFrame(benchmark::State& state, TCVTransitionType type)
{
    if (!gEngine)
        gEngine = std::make_unique<TBenchEngine>();
    TCVTransitionEffects& e = *gEngine->Engine;
    e.Transition = type;
    e.PanZoomSource = &gEngine->Source;
    e.StartRect = Rect(0, 0, 4000, 3000);
    e.EndRect = Rect(1500, 1000, 2460, 1540);
    TBitmap from, to, frame;
    for (TBitmap* b : {&from, &to}) {
        b->SetPixelFormat(pf24bit);
        b->SetSize(kWidth, kHeight);
    }
    e.PrepareBitmap(from, to);
    int32_t k = 0;
    for (auto _ : state) {
        e.CreateBitmapFrame(k, frame);
        k = (k + 7) % 1000;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_EngineFrame, CrossFade, cvttCrossDissolve)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EngineFrame, PanZoom, cvttPanZoom)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EngineTick, CrossFade, cvttCrossDissolve)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EngineTick, PanZoom, cvttPanZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {
        gFrames.reset();
        gEngine.reset();
    });
}
