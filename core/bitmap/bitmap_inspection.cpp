// Whole-image tests of TCVBitmap: all black, grey, and the darkest and lightest sample for rendering.
#include "core/base/pixel_bytes.h"
#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// Taking uint32_t lets 8-bit and 16-bit channels share one test without narrowing.
bool IsGrey(uint32_t r, uint32_t g, uint32_t b)
{
    return b == r && b == g;
}

// Every pixel of every row passes Test(row, x).
template <typename Test>
bool AllPixels(TCVBitmap& bitmap, Test test)
{
    // An image without rows or columns passes, since the test never runs; the first failing pixel
    // ends the scan.
    const int32_t width = bitmap.GetWidth();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetScanLine(y);
        for (int64_t x = 0; x < width; ++x)
            if (!test(row, x))
                return false;
    }
    return true;
}

// Widens Black and White to take in every sample Sample(row, x) gives.
template <typename Sample>
void SampleRange(TCVBitmap& bitmap, double& black, double& white, Sample sample)
{
    const int32_t width = bitmap.GetWidth();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetScanLine(y);
        for (int64_t x = 0; x < width; ++x) {
            const double v = sample(row, x);
            // Two separate tests, because the first sample has to move both ends: with black at
            // 255 and white at -255, a sample of 40 sets both to 40. A NaN sample fails both
            // comparisons and is passed over.
            if (v > white)
                white = v;
            if (v < black)
                black = v;
        }
    }
}

} // namespace

bool TCVBitmap::IsAllBlack()
{
    if (IsEmpty())
        return true;
    // Rounding to 8 bits leaves out the row's alignment bytes, which hold no pixels: five 24-bit
    // pixels give 15 bytes, where 32-bit alignment would give 16.
    const auto bytes = static_cast<size_t>(CVBitmapRowLen(FImage.Width, FImage.BitCount, 8));
    for (int32_t y = 0; y < FImage.Height; ++y) {
        const uint8_t* row = GetScanLine(y);
        if (std::any_of(row, row + bytes, [](uint8_t b) { return b != 0; }))
            return false;
    }
    return true;
}

bool TCVBitmap::IsGrayScale()
{
    switch (GetPixelFormat()) {
    case cv8p:
        // The palette decides, not the pixels: a single coloured entry makes the answer false even
        // if no pixel uses it.
        for (int32_t i = 0; i < GetPaletteLen(); ++i) {
            const TRGB c = GetPalette(i);
            if (!IsGrey(c.r, c.g, c.b))
                return false;
        }
        return true;
    case cv24RGB:
        return AllPixels(*this, [](const uint8_t* row, int64_t x) {
            const uint8_t* p = row + 3 * x;
            return IsGrey(p[2], p[1], p[0]);
        });
    case cv32RGB:
        return AllPixels(*this, [](const uint8_t* row, int64_t x) {
            // The fourth byte of the pixel plays no part in the test.
            const uint8_t* p = row + 4 * x;
            return IsGrey(p[2], p[1], p[0]);
        });
    case cv48RGB:
        return AllPixels(*this, [](const uint8_t* row, int64_t x) {
            const auto p = qm::LoadAs<TRGB48>(row + 6 * x);
            return IsGrey(p.r, p.g, p.b);
        });
    default:
        return true;
    }
}

void TCVBitmap::AutoCalcBWValues()
{
    // The results stay in locals until the scan ends. In the sampled formats the range starts
    // inverted, black above white, so that real samples replace both ends.
    double black = 0;
    double white = 0;
    switch (GetPixelFormat()) {
    case cv8g:
        black = 255;
        white = -255;
        SampleRange(*this, black, white, [](const uint8_t* row, int64_t x) { return static_cast<double>(row[x]); });
        break;
    case cv16g:
        black = 65535;
        white = -65535;
        SampleRange(*this, black, white, [](const uint8_t* row, int64_t x) {
            return static_cast<double>(qm::LoadAs<uint16_t>(row + 2 * x));
        });
        break;
    case cv32f:
        black = 100000000;
        white = -100000000;
        SampleRange(*this, black, white,
                    [](const uint8_t* row, int64_t x) { return static_cast<double>(qm::LoadAs<float>(row + 4 * x)); });
        break;
    default:
        // Other formats leave FRenderBlack and FRenderWhite as they were.
        return;
    }
    FRenderBlack = black;
    FRenderWhite = white;
}
