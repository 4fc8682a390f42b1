// Zeroing what rows hold beyond their pixels.
#include "codecs/common/row_padding.h"

#include "core/bitmap/bitmap.h"

#include <cstring>

namespace qm {

// Zeroes row memory, either whole rows or just the tail after the last pixel, going through
// GetScanLine for each row.
void ClearBitmapRows(TCVBitmap& Bitmap)
{
    const auto bytes = static_cast<size_t>(Bitmap.GetRowLen());
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        std::memset(Bitmap.GetScanLine(y), 0, bytes);
}

void ClearBitsPast(uint8_t* Row, int64_t UsedBits, int64_t RowBytes)
{
    if (UsedBits < 0 || UsedBits >= RowBytes * 8)
        return;
    int64_t byte = UsedBits / 8;
    if (UsedBits % 8 != 0) {
        // With 11 used bits, byte 1 is masked by the low byte of 0xFF00 >> 3, which is 0xE0, so
        // its top three bits survive.
        Row[byte] = static_cast<uint8_t>(Row[byte] & (0xFF00 >> (UsedBits % 8)));
        ++byte;
    }
    std::memset(Row + byte, 0, static_cast<size_t>(RowBytes - byte));
}

void ClearRowPadding(TCVBitmap& Bitmap)
{
    // Widened before multiplying, so wide rows cannot overflow 32 bits.
    const int64_t used = int64_t{Bitmap.GetWidth()} * Bitmap.GetBitCount();
    const int64_t bytes = Bitmap.GetRowLen();
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        ClearBitsPast(Bitmap.GetScanLine(y), used, bytes);
}

} // namespace qm
