// Copies of class-library bitmaps, bit runs and single pixels of 1-bit rows, and red/blue swaps of pixel runs.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/defs.h"
#include "platform/gfx/bitmap.h"

// A new bitmap, owned by the caller, with the source's size, pixel format, colour table and pixels.
std::unique_ptr<TBitmap> CVCloneBitmap(const TBitmap& Source);

// Destination gets the source's size, pixel format, colour table and pixels; an empty source leaves the
// destination 1 x 1 in the source's format.
void CVCopyBitmap(const TBitmap& Source, TBitmap& Destination);

// Destination becomes columns x1 .. x2-1 and rows y1 .. y2-1 of the source (x2 or y2 of 0: up to the edge;
// the rectangle is clamped to the source). Pixels are copied for 1-bit and 24-bit sources; other formats are
// only sized.
void _CopyBitmapRect(const TBitmap& Source, TBitmap& Destination, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Copies Count bits, leftmost first, from bit SourceBit of Source to bit DestBit of Dest (bit 0 being the most
// significant bit of the first byte). Destination bits outside the run keep their value; source bytes at or
// beyond SourceLen (counted from Source) read as 0. Nothing happens for a count below 1 or a negative offset.
void _CopyBits(uint8_t* Dest, const uint8_t* Source, int32_t DestBit, int32_t SourceBit, int32_t Count,
               int32_t SourceLen);

// Pixel X of a 1-bit row: the row byte masked with the pixel's bit (nonzero when set).
uint8_t _GetPixelbw(const uint8_t* Row, uint32_t X);
// Sets pixel X of a 1-bit row when Value is nonzero, clears it otherwise.
void _SetPixelbw(uint8_t* Row, int32_t X, int32_t Value);

// Copy N pixels, then swap the first and third channel of each copy (Dest may equal Source).
void _CopyBGR_RGB(TRGB* Dest, const TRGB* Source, int32_t N);
void _CopyBGR_RGB48(TRGB48* Dest, const TRGB48* Source, int32_t N);
// Swap the first and third channel of N pixels in place.
void _BGR2RGB(TRGB* P, int32_t N);
void _BGR2RGB48(TRGB48* P, int32_t N);
// The same as _BGR2RGB; the middle argument is accepted and not used.
void _RGB2BGR(TRGB* P, int32_t Unused, int32_t N);
