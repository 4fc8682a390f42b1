// Colour tables of class-library bitmaps: the grey ramp, its test, and the copy into a TCVBitmap palette.
#include "core/bitmap/palette.h"

#include "core/bitmap/bitmap.h"
#include "platform/gfx/bitmap.h"

void CVSetGrayPalette(TBitmap& Bitmap)
{
    TRGBQuad grey[256];
    for (uint32_t i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        grey[i] = {v, v, v, 0};
    }
    Bitmap.SetColorTable(0, 256, grey);
}

bool CVIsGrayPalette(const TBitmap& Bitmap)
{
    TRGBQuad table[256];
    const uint32_t count = Bitmap.GetColorTable(0, 256, table);
    for (uint32_t i = 0; i < count; ++i) {
        const auto v = static_cast<uint8_t>(i);
        if (table[i].rgbRed != v || table[i].rgbGreen != v || table[i].rgbBlue != v)
            return false;
    }
    return true;
}

void CVCopyTBitmapPaletteToTCVBitmap(const TBitmap& Bitmap, TCVBitmap& Target)
{
    if (Bitmap.GetPixelFormat() != pf8bit || Target.GetPixelFormat() != cv8p)
        return;
    // The whole table is read first: storing an entry into a wrapped bitmap's palette writes the palette back.
    TRGBQuad table[256];
    const uint32_t count = Bitmap.GetColorTable(0, 256, table);
    for (uint32_t i = 0; i < count; ++i) {
        const TRGB colour{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
        const TRGB current = Target.GetPalette(static_cast<int32_t>(i));
        if (current.r != colour.r || current.g != colour.g || current.b != colour.b)
            Target.SetPalette(static_cast<int32_t>(i), colour);
    }
}
