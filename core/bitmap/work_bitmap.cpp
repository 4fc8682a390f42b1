// The work bitmap's bottom-up rows and typed elements, and copies between a row buffer and a class-library bitmap.
#include "core/bitmap/work_bitmap.h"

#include "core/base/allocators.h"
#include "core/base/pixel_bytes.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"

#include <algorithm>
#include <cstring>
#include <limits>

// A size that is not positive leaves the field defaults in place, so the object starts in the same
// empty state that FreeBits produces.
TCVWorkBitmap::TCVWorkBitmap(int32_t Width, int32_t Height, int32_t BitsPerPixel)
{
    if (Width > 0 && Height > 0)
        AllocateBits(Width, Height, BitsPerPixel);
}

TCVWorkBitmap::~TCVWorkBitmap()
{
    FreeBits();
}

// A request for the current size and depth keeps the buffer with its contents. Any other request
// gives up the old rows first, so an invalid size or a failed allocation ends with an empty
// bitmap, not with the former one.
void TCVWorkBitmap::AllocateBits(int32_t Width, int32_t Height, int32_t BitsPerPixel)
{
    if (Width == FWidth && Height == FHeight && BitsPerPixel == FBitsPerPixel)
        return;
    FreeBits();
    // Row length in bytes, padded to a multiple of 32 bits: 5 pixels of 24 bits are 120 bits,
    // padded to 128, so 16 bytes.
    const int64_t rowLen = CVBitmapRowLen(Width, BitsPerPixel, 32);
    // The division tests whether rowLen * Height fits in 64 bits without computing the product;
    // rowLen <= 0 is tested before it, so the divisor is never zero.
    if (Width <= 0 || Height <= 0 || rowLen <= 0 || Height > std::numeric_limits<int64_t>::max() / rowLen)
        return;
    auto* buffer = static_cast<uint8_t*>(CVAutoAlloc(static_cast<size_t>(rowLen * Height)));
    // Without memory the bitmap stays empty, so that asking again for the same size tries again.
    if (buffer == nullptr)
        return;
    FWidth = Width;
    FHeight = Height;
    FBitsPerPixel = BitsPerPixel;
    FRowLen = rowLen;
    FBuffer = buffer;
}

void TCVWorkBitmap::FreeBits()
{
    void* buffer = FBuffer;
    CVAutoFree(buffer);
    FBuffer = nullptr;
    // The sizes must be cleared along with the buffer: AllocateBits compares only these fields,
    // and stale ones would make it return early with no memory behind them.
    FWidth = 0;
    FHeight = 0;
    FBitsPerPixel = 0;
    FRowLen = 0;
}

// Row 0 is the top row but lies last in memory: with FHeight 4, row 0 starts at 3 * FRowLen and
// row 3 at the buffer's start. Row is not checked against the height.
uint8_t* TCVWorkBitmap::GetScanline(int32_t Row) const
{
    if (FBuffer == nullptr)
        return nullptr;
    return FBuffer + FRowLen * (static_cast<int64_t>(FHeight) - Row - 1);
}

// Column counts elements, not bytes, here and in the typed accessors below. They add to
// GetScanline's result without testing it, so the bitmap must hold memory, and BitsPerPixel is not
// compared with the element type.
TRGB* TCVWorkBitmap::GetPRGB(int32_t Row, int32_t Column) const
{
    return reinterpret_cast<TRGB*>(GetScanline(Row) + 3 * static_cast<int64_t>(Column));
}

float* TCVWorkBitmap::GetPSingle(int32_t Row, int32_t Column) const
{
    return reinterpret_cast<float*>(GetScanline(Row) + 4 * static_cast<int64_t>(Column));
}

int32_t* TCVWorkBitmap::GetPInteger(int32_t Row, int32_t Column) const
{
    return reinterpret_cast<int32_t*>(GetScanline(Row) + 4 * static_cast<int64_t>(Column));
}

double* TCVWorkBitmap::GetPDouble(int32_t Row, int32_t Column) const
{
    return reinterpret_cast<double*>(GetScanline(Row) + 8 * static_cast<int64_t>(Column));
}

void TCVWorkBitmap::SetBit(int32_t Row, int32_t Column, int32_t Value)
{
    qm::PutBit(GetScanline(Row), Column, Value != 0);
}

namespace {

// Limits only the upper end: 3000000000 becomes 2147483647, where a plain cast would turn it
// negative.
int32_t ClampToInt32(int64_t v)
{
    return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

// One row pair of CVBitmapMapXCopy: Count pixels between a buffer row and a bitmap row.
void CopyRowPair(uint8_t* bufRow, uint32_t bufRowLen, uint32_t bufBitCount, uint32_t bufX, uint8_t* bmpRow,
                 int64_t bmpRowLen, uint32_t bmpX, TPixelFormat format, uint32_t count, bool toBitmap)
{
    switch (format) {
    case pf1bit:
        if (toBitmap) {
            // The last argument is the source row's length, so it is the buffer's here and the
            // bitmap's in the opposite direction below. bufBitCount plays no part when copying
            // into the bitmap.
            _CopyBits(bmpRow, bufRow, static_cast<int32_t>(bmpX), static_cast<int32_t>(bufX),
                      static_cast<int32_t>(count), ClampToInt32(bufRowLen));
        } else if (bufBitCount == 24) {
            auto* out = reinterpret_cast<TRGB*>(bufRow) + bufX;
            for (uint32_t k = 0; k < count; ++k) {
                const uint8_t v = _GetPixelbw(bmpRow, bmpX + k) != 0 ? 255 : 0;
                out[k] = TRGB{v, v, v};
            }
        } else {
            _CopyBits(bufRow, bmpRow, static_cast<int32_t>(bufX), static_cast<int32_t>(bmpX),
                      static_cast<int32_t>(count), ClampToInt32(bmpRowLen));
        }
        break;
    case pf8bit:
    case pf24bit: {
        // Both offsets scale with the pixel size: bufX 5 is byte 5 at 8 bits and byte 15 at 24
        // bits.
        const size_t bytes = format == pf8bit ? 1 : 3;
        uint8_t* buf = bufRow + bytes * bufX;
        uint8_t* bmp = bmpRow + bytes * bmpX;
        if (toBitmap)
            std::memcpy(bmp, buf, bytes * count);
        else
            std::memcpy(buf, bmp, bytes * count);
        break;
    }
    default:
        break;
    }
}

} // namespace

void CVBitmapMapXCopy(uint8_t* Buffer, uint32_t BufRowLen, uint32_t BufBitCount, TBitmap& Bitmap, uint32_t BufX,
                      uint32_t BufY, uint32_t BmpX, uint32_t BmpY, uint32_t Width, uint32_t Height, int32_t Direction)
{
    const TPixelFormat format = Bitmap.GetPixelFormat();
    if ((Direction != 0 && Direction != 1) || (format != pf1bit && format != pf8bit && format != pf24bit))
        return;
    const auto bmpWidth = static_cast<int64_t>(Bitmap.GetWidth());
    // Signed 64-bit arithmetic lets a BmpX beyond the right edge give a negative count, which
    // returns below. With a 10-pixel-wide bitmap, BmpX 6 and Width 8, 4 pixels are copied.
    const int64_t count = std::min<int64_t>(Width, bmpWidth - BmpX);
    if (Buffer == nullptr || count <= 0)
        return;
    const int64_t bmpRowLen = CVBitmapRowLen(bmpWidth, TBitmapStorageBits(format), 32);
    for (uint32_t i = 0; i < Height; ++i) {
        // With BmpY 2 and Height 3, buffer rows 0, 1 and 2 meet bitmap rows 4, 3 and 2. Since bmpY
        // falls as i grows, a row below the bitmap is skipped and the loop goes on: later rows may
        // still lie inside.
        const int64_t bmpY = static_cast<int64_t>(BmpY) + Height - 1 - i;
        if (bmpY >= Bitmap.GetHeight())
            continue;
        // BufY is widened before the multiplication, so the byte offset does not wrap at 32 bits.
        uint8_t* bufRow = Buffer + (static_cast<uint64_t>(BufY) + i) * BufRowLen;
        CopyRowPair(bufRow, BufRowLen, BufBitCount, BufX, Bitmap.ScanLine(static_cast<int32_t>(bmpY)), bmpRowLen, BmpX,
                    format, static_cast<uint32_t>(count), Direction == 0);
    }
}
