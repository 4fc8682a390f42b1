// Colour reduction and palettes: the expansion of 1-bit rows and pictures to 24 bits.
#include "processing/colour_reduction.h"

#include "core/bitmap.h"
#include "core/progress.h"

#include <cstring>

namespace {

// After each row y (from 0): trunc((y + 1) x 100 / (height + 0.5)).
void ReportRow(TProgressRec& progress, double factor, int32_t y)
{
    if (progress.OnProgress)
        progress.OnProgress(progress.Sender, qm::ProgressPercent(y + 1.0, factor));
}

} // namespace

void _ConvRow1To24(const uint8_t* Source, uint8_t* Dest, int32_t Width)
{
    if (Width <= 0)
        return;
    const int32_t whole = Width / 8;
    for (int32_t i = 0; i < whole; ++i)
        std::memcpy(Dest + static_cast<size_t>(i) * 24, C1TO24[Source[i]].data(), 24);
    const int32_t rest = Width % 8;
    if (rest != 0)
        std::memcpy(Dest + static_cast<size_t>(whole) * 24, C1TO24[Source[whole]].data(),
                    static_cast<size_t>(rest) * 3);
}

void _Conv1to24(TBitmap& Source, TBitmap& Dest, TProgressRec& Progress)
{
    Dest.SetSize(1, 1);
    Dest.SetPixelFormat(pf24bit);
    Dest.SetSize(Source.GetWidth(), Source.GetHeight());
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    if (width <= 0)
        return;
    const double factor = 100 / (height + 0.5);
    for (int32_t y = 0; y < height; ++y) {
        _ConvRow1To24(Source.ScanLine(y), Dest.ScanLine(y), width);
        ReportRow(Progress, factor, y);
    }
}

void _Conv1to24Ex(TCVBitmap& Source, TCVBitmap& Dest, TProgressRec& Progress)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    if (&Source == &Dest || Source.IsEmpty() || !Dest.Allocate(width, height, cv24RGB))
        return;
    const double factor = 100 / (height + 0.5);
    for (int32_t y = 0; y < height; ++y) {
        _ConvRow1To24(Source.GetScanLine(y), Dest.GetScanLine(y), width);
        ReportRow(Progress, factor, y);
    }
}
