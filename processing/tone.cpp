// Tone adjustments: the negatives of byte runs and of 1-bit pictures.
#include "processing/tone.h"

#include "core/bitmap/bitmap.h"

void _NegativeBuffer(uint8_t* Buffer, int64_t Count)
{
    for (int64_t i = 0; i < Count; ++i)
        Buffer[i] = static_cast<uint8_t>(~Buffer[i]);
}

void _Negative1BitEx(TCVBitmap& Bitmap)
{
    if (Bitmap.GetPixelFormat() != cv1g || Bitmap.IsEmpty())
        return;
    // Whole rows, an odd last byte included: with an 8-bit row alignment a row may end on one.
    const int64_t rowLen = Bitmap.GetRowLen();
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        _NegativeBuffer(Bitmap.GetScanLine(y), rowLen);
}
