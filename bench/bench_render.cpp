// Painting a 100-megapixel cv24RGB picture into a 1920 x 1080 back buffer: fit to the window, 100 % and 400 %,
// with and without its alpha channel, beside a plain copy of the same rows.
#include "bench/bench_picture.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/blend.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kSide = 10000;
constexpr int32_t kWindowWidth = 1920;
constexpr int32_t kWindowHeight = 1080;

std::unique_ptr<TCVBitmap> MemoryPicture(int32_t width, int32_t height, TCVPixelFormat format)
{
    auto b = std::make_unique<TCVBitmap>();
    if (!qm::bench::AllocateInMemory(*b, width, height, format))
        return nullptr;
    return b;
}

// The picture, made once: a colour pattern and an alpha channel that is not everywhere opaque.
TCVBitmap* Picture()
{
    static std::unique_ptr<TCVBitmap> picture = [] {
        auto b = MemoryPicture(kSide, kSide, cv24RGB);
        if (!b)
            return b;
        const int64_t rowLen = b->GetRowLen();
        TCVBitmap& alpha = *b->GetAlphaChannel();
        for (int32_t y = 0; y < kSide; ++y) {
            uint8_t* row = b->GetScanLine(y);
            for (int64_t i = 0; i < rowLen; ++i)
                row[i] = static_cast<uint8_t>(i * 7 + y * 13);
            uint8_t* a = alpha.GetScanLine(y);
            for (int32_t x = 0; x < kSide; ++x)
                a[x] = static_cast<uint8_t>(x + y);
        }
        alpha.SetFull(false);
        return b;
    }();
    return picture.get();
}

enum TZoom : int64_t
{
    kFit,
    kActual,
    kFourfold,
};

// Destination and source rectangles of a view showing the picture's centre.
struct TView
{
    int32_t xDst, yDst, dxDst, dyDst;
    int32_t xSrc, ySrc, dxSrc, dySrc;
};

TView ViewOf(int64_t zoom)
{
    switch (zoom) {
    case kFit: // the whole picture in the window's height, centred
        return {(kWindowWidth - kWindowHeight) / 2, 0, kWindowHeight, kWindowHeight, 0, 0, kSide, kSide};
    case kActual:
        return {0,
                0,
                kWindowWidth,
                kWindowHeight,
                (kSide - kWindowWidth) / 2,
                (kSide - kWindowHeight) / 2,
                kWindowWidth,
                kWindowHeight};
    default:
        return {0,
                0,
                kWindowWidth,
                kWindowHeight,
                (kSide - kWindowWidth / 4) / 2,
                (kSide - kWindowHeight / 4) / 2,
                kWindowWidth / 4,
                kWindowHeight / 4};
    }
}

const char* ZoomLabel(int64_t zoom)
{
    return zoom == kFit ? "fit" : zoom == kActual ? "100%" : "400%";
}

// One repaint per iteration, as a view makes it: the row and zoom tables are kept between paints.
// Arguments: zoom, alpha (0 off, 1 on), solid background (row repetition).
void BM_Render(benchmark::State& state)
{
    TCVBitmap* picture = Picture();
    auto window = MemoryPicture(kWindowWidth, kWindowHeight, cv24RGB);
    if (picture == nullptr || !window) {
        state.SkipWithError("allocation failed");
        return;
    }
    window->Fill(0x404040);
    const TView v = ViewOf(state.range(0));
    const bool alpha = state.range(1) != 0;
    const bool solid = state.range(2) != 0;
    uint8_t** rows = nullptr;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    for (auto _ : state) {
        picture->RenderToTCVBitmap(*window, rows, xlut, ylut, nullptr, v.xDst, v.yDst, v.dxDst, v.dyDst, v.xSrc, v.ySrc,
                                   v.dxSrc, v.dySrc, alpha, solid, 255, rfNone, false, cvlNormal);
        benchmark::ClobberMemory();
    }
    std::free(rows);
    std::free(xlut);
    std::free(ylut);
    state.SetBytesProcessed(state.iterations() * int64_t{v.dxDst} * v.dyDst * 3);
    state.SetLabel(std::string(ZoomLabel(state.range(0))) + (alpha ? ", alpha" : "") + (solid ? ", solid" : ""));
}

// The same paint with tables built and freed by every call.
void BM_RenderFreshTables(benchmark::State& state)
{
    TCVBitmap* picture = Picture();
    auto window = MemoryPicture(kWindowWidth, kWindowHeight, cv24RGB);
    if (picture == nullptr || !window) {
        state.SkipWithError("allocation failed");
        return;
    }
    const TView v = ViewOf(state.range(0));
    for (auto _ : state) {
        picture->RenderToTCVBitmapEx(*window, v.xDst, v.yDst, v.dxDst, v.dyDst, v.xSrc, v.ySrc, v.dxSrc, v.dySrc, 255,
                                     rfNone, cvlNormal);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{v.dxDst} * v.dyDst * 3);
    state.SetLabel(std::string(ZoomLabel(state.range(0))) + ", alpha");
}

// The yardstick of the 100 % paint: memcpy of the same source rows into the same window rows.
void BM_MemcpyActualRows(benchmark::State& state)
{
    TCVBitmap* picture = Picture();
    auto window = MemoryPicture(kWindowWidth, kWindowHeight, cv24RGB);
    if (picture == nullptr || !window) {
        state.SkipWithError("allocation failed");
        return;
    }
    const TView v = ViewOf(kActual);
    for (auto _ : state) {
        for (int32_t y = 0; y < kWindowHeight; ++y)
            std::memcpy(window->GetScanLine(y), picture->GetScanLine(v.ySrc + y) + int64_t{v.xSrc} * 3,
                        size_t{kWindowWidth} * 3);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWindowWidth} * kWindowHeight * 3);
}

} // namespace

BENCHMARK(BM_Render)
    ->ArgsProduct({{kFit, kActual, kFourfold}, {0, 1}, {0}})
    ->Args({kFourfold, 0, 1})
    ->Args({kFourfold, 1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFreshTables)->Arg(kFit)->Arg(kActual)->Arg(kFourfold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyActualRows)->Unit(benchmark::kMillisecond);
