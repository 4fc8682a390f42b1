// Colour reduction and palettes: the nearest palette colour, two-colour pictures to 1 bit, and the expansion
// of 1-bit rows and pictures to 24 bits.
#include "processing/colour_reduction.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask_bits.h"
#include "processing/tone.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// After each row y (from 0): trunc((y + 1) x 100 / (height + 0.5)).
void ReportRow(TProgressRec& progress, double factor, int32_t y)
{
    if (progress.OnProgress)
        progress.OnProgress(progress.Sender, qm::ProgressPercent(y + 1.0, factor));
}

// The grey sum of a colour divided by 100, rounded and taken as a byte, as the two-colour test compares them.
uint8_t RoundedGreyByte(const TRGB& c)
{
    // Coefficients weight the channels in floating point, so rounding happens once, on the
    // finished sum.
    const double sum = static_cast<double>(c.r) * gRedToGrayCoef + static_cast<double>(c.g) * gGreenToGrayCoef +
                       static_cast<double>(c.b) * gBlueToGrayCoef;
    return static_cast<uint8_t>(qm::RoundToInt32(sum / 100));
}

} // namespace

int32_t _GetSimilColor(std::span<const TRGB> Palette, int32_t Count, const TRGB& Color)
{
    // A zero or negative Count becomes 0 before the cast, which would otherwise turn it into a
    // huge size_t; the loop is then skipped and index stays 0.
    const size_t count = Count <= 0 ? 0 : std::min(Palette.size(), static_cast<size_t>(Count));
    int32_t best = 1000;  // above the largest distance, 3 x 255
    int32_t index = 0;
    for (size_t i = 0; i < count; ++i) {
        const TRGB& e = Palette[i];
        // For Color (200, 100, 100), black is 400 away and white 55 + 155 + 155 = 365, so white
        // wins.
        const int32_t distance = std::abs(e.r - Color.r) + std::abs(e.g - Color.g) + std::abs(e.b - Color.b);
        if (distance < best) {
            best = distance;
            index = static_cast<int32_t>(i);
        }
    }
    return index;
}

std::unique_ptr<TCVBitmap> _ConvertTo1bitEx(TCVBitmap& Bitmap, TRGB& Colour0, TRGB& Colour1)
{
    if (Bitmap.IsEmpty())
        return nullptr;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    auto result = std::make_unique<TCVBitmap>();
    if (!result->Allocate(width, height, cv1g))
        return nullptr;
    const auto rowLen = static_cast<size_t>(result->GetRowLen());
    int32_t colours = 0;
    // A third colour settles the answer, so the scan stops there.
    for (int32_t y = 0; y < height && colours <= 2; ++y) {
        uint8_t* row = result->GetScanLine(y);
        // The scan below only sets bits, so every row must start clear, including the bits past
        // the width.
        std::memset(row, 0, rowLen);
        for (int32_t x = 0; x < width; ++x) {
            const TRGB c = Bitmap.GetPixels(x, y);
            if (colours == 0) {
                Colour0 = c;
                colours = 1;
            } else if (!EqualRGB(c, Colour0) && (colours == 1 || !EqualRGB(c, Colour1))) {
                Colour1 = c;
                if (++colours > 2)
                    break;
            }
            if (!EqualRGB(c, Colour0))
                qm::mask::PutBit(row, x, true);
        }
    }
    if (colours != 2)
        return nullptr;
    // Bits were assigned by order of appearance. When the second colour is the darker, the bits
    // are inverted and the colours swapped together; doing just one would exchange the two colours
    // in the picture.
    if (RoundedGreyByte(Colour1) < RoundedGreyByte(Colour0)) {
        _Negative1BitEx(*result);
        std::swap(Colour0, Colour1);
    }
    return result;
}

void _ConvRow1To24(const uint8_t* Source, uint8_t* Dest, int32_t Width)
{
    if (Width <= 0)
        return;
    const int32_t whole = Width / 8;
    // Each source byte yields 24 bytes. A Width of 19 copies two full entries (48 bytes), then 3
    // pixels (9 bytes) from the third.
    for (int32_t i = 0; i < whole; ++i)
        std::memcpy(Dest + static_cast<size_t>(i) * 24, C1TO24[Source[i]].data(), 24);
    const int32_t rest = Width % 8;
    // When Width is a multiple of 8, Source[whole] lies past the row's last used byte and must not
    // be read.
    if (rest != 0)
        std::memcpy(Dest + static_cast<size_t>(whole) * 24, C1TO24[Source[whole]].data(),
                    static_cast<size_t>(rest) * 3);
}

void _Conv1to24(TBitmap& Source, TBitmap& Dest, TProgressRec& Progress)
{
    // Shrinking to one pixel first leaves the format change next to nothing to convert; the real
    // size is set afterwards.
    Dest.SetSize(1, 1);
    Dest.SetPixelFormat(pf24bit);
    Dest.SetSize(Source.GetWidth(), Source.GetHeight());
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    if (width <= 0)
        return;
    // The added 0.5 keeps the last row below 100: a height of 4 reports 22, 44, 66 and 88.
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
    // Allocate is tested last, so an empty Source leaves Dest untouched. One object as both is
    // refused because Dest is set up anew before Source's rows are read.
    if (&Source == &Dest || Source.IsEmpty() || !Dest.Allocate(width, height, cv24RGB))
        return;
    const double factor = 100 / (height + 0.5);
    for (int32_t y = 0; y < height; ++y) {
        _ConvRow1To24(Source.GetScanLine(y), Dest.GetScanLine(y), width);
        ReportRow(Progress, factor, y);
    }
}
