// Bare bottom-up row buffers: the filters' work bitmap with typed rows, and copies between such a buffer and a
// class-library bitmap.
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>

// A buffer of Height rows of Width pixels of BitsPerPixel bits for intermediate values (bytes, colours,
// integers, singles, doubles, bits), rows 32-bit aligned and stored bottom-up. When the memory cannot be had
// the bitmap stays empty: every field is 0 and the rows are absent (nullptr).
class TCVWorkBitmap : public TObject
{
public:
    // Allocates when Width and Height are both positive.
    TCVWorkBitmap(int32_t Width, int32_t Height, int32_t BitsPerPixel);
    ~TCVWorkBitmap() override;
    TCVWorkBitmap(const TCVWorkBitmap&) = delete;
    TCVWorkBitmap& operator=(const TCVWorkBitmap&) = delete;

    // Nothing when the three values are the current ones; otherwise new memory (not cleared when small).
    void AllocateBits(int32_t Width, int32_t Height, int32_t BitsPerPixel);
    void FreeBits();

    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    int32_t GetBitsPerPixel() const { return FBitsPerPixel; }
    int64_t GetRowLen() const { return FRowLen; }
    uint8_t* GetBuffer() const { return FBuffer; }

    // Row Row (0 the top row) and typed elements of it; the indices are the caller's to keep inside.
    uint8_t* GetScanline(int32_t Row) const;
    uint8_t* GetPByte(int32_t Row, int32_t Column) const { return GetScanline(Row) + Column; }
    TRGB* GetPRGB(int32_t Row, int32_t Column) const;
    float* GetPSingle(int32_t Row, int32_t Column) const;
    int32_t* GetPInteger(int32_t Row, int32_t Column) const;
    double* GetPDouble(int32_t Row, int32_t Column) const;
    // Sets (Value nonzero) or clears bit Column of row Row, the most significant bit being the leftmost.
    void SetBit(int32_t Row, int32_t Column, int32_t Value);

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitsPerPixel = 0;
    int64_t FRowLen = 0;
    uint8_t* FBuffer = nullptr;
};

// Copies a Width x Height rectangle between a bottom-up row buffer (row r at Buffer + r * BufRowLen) and a
// class-library bitmap: buffer row BufY + i meets bitmap row BmpY + Height - 1 - i, so the buffer's first row
// meets the rectangle's bottom row. Direction 0 copies into the bitmap, 1 out of it, by the bitmap's format:
// 1 bit (bit runs; out of it into a 24-bit buffer each bit becomes a white or black colour), 8 bits (bytes) or
// 24 bits (colours). Other formats and directions copy nothing. The rectangle is clipped to the bitmap: rows
// and columns outside it are skipped; the buffer is the caller's to size.
void CVBitmapMapXCopy(uint8_t* Buffer, uint32_t BufRowLen, uint32_t BufBitCount, TBitmap& Bitmap, uint32_t BufX,
                      uint32_t BufY, uint32_t BmpX, uint32_t BmpY, uint32_t Width, uint32_t Height, int32_t Direction);
