// The canvas calls the selection draws with: single pixels through a 1 x 1 bitmap, stretched inverting DIB copies,
// and inverting lines, on a 24-bit bitmap and a bottom-up DIB section.
#include "platform/gfx/canvas.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<TBitmap> Picture(int32_t size)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(size, size);
    return b;
}

void BM_DrawSinglePixels(benchmark::State& state)
{
    auto picture = Picture(512);
    TBitmap pixel;
    pixel.SetPixelFormat(pf24bit);
    pixel.SetSize(1, 1);
    TCanvas& canvas = *picture->GetCanvas();
    for (auto _ : state)
        for (int32_t i = 0; i < 1000; ++i)
            canvas.Draw(i % 512, i / 2 % 512, pixel);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DrawSinglePixels);

void BM_StretchDIBitsInvert(benchmark::State& state)
{
    const auto size = static_cast<int32_t>(state.range(0));
    auto picture = Picture(1024);
    TBitmapInfo info;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = size;
    info.bmiHeader.biBitCount = 1;
    info.bmiColors[1] = {255, 255, 255, 0};
    std::vector<uint8_t> bits(static_cast<size_t>((size + 31) / 32 * 4 * size), 0x5A);
    for (auto _ : state)
        StretchDIBits(*picture->GetCanvas(), 0, 0, 1024, 1024, 0, 0, size, size, bits.data(), info, DIB_RGB_COLORS,
                      SRCINVERT);
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_StretchDIBitsInvert)->Arg(256)->Arg(1024);

void BM_InvertingLinesOnADibSection(benchmark::State& state)
{
    TBitmapInfo info;
    info.bmiHeader.biWidth = 1024;
    info.bmiHeader.biHeight = 1024;
    info.bmiHeader.biBitCount = 24;
    std::unique_ptr<TDibSection> dib = TDibSection::Create(info);
    TCanvas canvas;
    canvas.SelectSurface(dib->GetSurface());
    canvas.GetPen()->SetMode(pmNot);
    for (auto _ : state) {
        canvas.MoveTo(0, 0);
        canvas.LineTo(1023, 700);
    }
}
BENCHMARK(BM_InvertingLinesOnADibSection);

} // namespace
