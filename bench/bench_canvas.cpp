// The canvas calls the selection draws with: single pixels through a 1 x 1 bitmap, stretched inverting DIB copies,
// and inverting lines, on a 24-bit bitmap and a bottom-up DIB section. Small canvas shapes with a painter each and
// through a paint session's one painter. Then the vector objects' aliased lines: written straight into the rows,
// stroked by a paint session's one painter, and by a painter of their own each.
#include "platform/gfx/canvas.h"
#include "platform/gfx/smooth_painter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

enum TSmallShape : int64_t
{
    kSmallBox, // a 4 x 4 fill
    kThinLine, // 30 x 17 pixels, one pixel wide
    kWideLine, // the same three pixels wide
};

// A thousand small shapes on a 1920 x 1080 24-bit bitmap, where setting a painter up weighs most: with a painter
// for each shape, or through one session's.
void BM_SmallShapes(benchmark::State& state)
{
    const auto shape = static_cast<TSmallShape>(state.range(0));
    const bool session = state.range(1) != 0;
    auto picture = Picture(1);
    picture->SetSize(1920, 1080);
    TCanvas& canvas = *picture->GetCanvas();
    canvas.GetPen()->SetWidth(shape == kWideLine ? 3 : 1);
    for (auto _ : state) {
        std::optional<qm::TPaintSession> held;
        if (session)
            held.emplace(canvas);
        for (int32_t i = 0; i < 1000; ++i) {
            const int32_t x = i * 37 % 1800;
            const int32_t y = i * 53 % 1000;
            if (shape == kSmallBox) {
                canvas.FillRect(Rect(x, y, x + 4, y + 4));
                continue;
            }
            canvas.MoveTo(x, y);
            canvas.LineTo(x + 30, y + 17);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetLabel(std::string(shape == kSmallBox   ? "boxes"
                               : shape == kThinLine ? "thin lines"
                                                    : "wide lines") +
                   (session ? ", session" : ", painter each"));
}
BENCHMARK(BM_SmallShapes)->ArgsProduct({{kSmallBox, kThinLine, kWideLine}, {0, 1}});

struct TLine
{
    qm::TSmoothPen Pen;
    float X1, Y1, X2, Y2;
};

// A thousand solid lines one to four pixels wide, up to 190 x 110 pixels long, spread over a 1920 x 1080 client
// as the vector view's bench mixes its line objects.
std::vector<TLine> LineMix()
{
    std::vector<TLine> lines;
    uint32_t seed = 2024;
    const auto next = [&seed](int32_t Range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(Range));
    };
    for (int32_t i = 0; i < 1000; ++i) {
        const int32_t x = next(1720);
        const int32_t y = next(960);
        TLine l;
        l.Pen.Color = qm::MakeArgb(255, static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                                   static_cast<uint8_t>(next(256)));
        l.Pen.Width = static_cast<float>(1 + i % 4);
        l.X1 = static_cast<float>(x);
        l.Y1 = static_cast<float>(y);
        l.X2 = static_cast<float>(x + next(190));
        l.Y2 = static_cast<float>(y + next(110));
        lines.push_back(l);
    }
    return lines;
}

enum TLineWay : int64_t
{
    kRows,           // the row writer
    kSessionPainter, // one painter for the thousand lines
    kOwnPainter,     // a painter for each line
};

void BM_AliasedLines(benchmark::State& state)
{
    const auto way = static_cast<TLineWay>(state.range(0));
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(1920, 1080);
    TCanvas& canvas = *picture->GetCanvas();
    qm::TSmoothPainter painter(canvas);
    painter.SetSmoothingMode(qm::smHighSpeed);
    const std::vector<TLine> lines = LineMix();
    qm::SetDirectShapes(way == kRows);
    for (auto _ : state) {
        std::optional<qm::TPaintSession> session;
        if (way != kOwnPainter)
            session.emplace(canvas);
        for (const TLine& l : lines)
            painter.DrawLine(l.Pen, l.X1, l.Y1, l.X2, l.Y2);
    }
    qm::SetDirectShapes(true);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
    state.SetLabel(way == kRows ? "rows" : way == kSessionPainter ? "session's painter" : "painter per line");
}
BENCHMARK(BM_AliasedLines)->Arg(kRows)->Arg(kSessionPainter)->Arg(kOwnPainter);

} // namespace
