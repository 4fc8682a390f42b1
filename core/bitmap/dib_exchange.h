// Packed device-independent bitmaps (header, colour table and rows in one block): export, import and gamma.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/base/defs.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dib.h"

class TCVBaseBitmap;
class TBitmap;

namespace qm {

// An owned block of bytes holding a packed DIB, with its length. Allocation never throws: a block that could
// not be had is empty.
class TDIBBlock
{
public:
    TDIBBlock() = default;
    // Size zero-filled bytes; empty when the memory cannot be had (or Size is 0).
    static TDIBBlock Allocate(size_t Size);

    bool IsEmpty() const { return FSize == 0; }
    explicit operator bool() const { return !IsEmpty(); }
    size_t Size() const { return FSize; }
    uint8_t* Data() { return FBytes.get(); }
    const uint8_t* Data() const { return FBytes.get(); }
    std::span<uint8_t> Bytes() { return {FBytes.get(), FSize}; }
    std::span<const uint8_t> Bytes() const { return {FBytes.get(), FSize}; }

private:
    struct FreeBytes
    {
        void operator()(uint8_t* p) const noexcept;
    };
    std::unique_ptr<uint8_t[], FreeBytes> FBytes;
    size_t FSize = 0;
};

// The compression codes of the header that are not FOURCC codes.
inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8) | (static_cast<uint8_t>(c) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// The 40-byte information header that starts a packed DIB; every field little-endian, in this order.
inline constexpr uint32_t kDIBInfoHeaderSize = 40;

// The stored header is the class library's own record; these read and write it field by field.
using TDIBInfoHeader = TBitmapInfoHeader;

// Reads the header at the start of Bytes; empty when fewer than 40 bytes are there, or when biSize is below 40
// or claims more bytes than Bytes holds.
std::optional<TDIBInfoHeader> ReadDIBInfoHeader(std::span<const uint8_t> Bytes);
// Writes the 40 header bytes to Dest.
void WriteDIBInfoHeader(const TDIBInfoHeader& Header, uint8_t* Dest);

// A packed DIB that passed the import's checks: its header, its colour table (1, 4 and 8 bits), and its pixel
// rows.
struct TCheckedDIB
{
    TDIBInfoHeader Header;
    std::vector<TRGBQuad> Colors;
    std::span<const uint8_t> Data;
};

// Checks a packed DIB as _CopyDIB2BitmapEx does before it allocates anything (header size, width, height, bit
// count, colour count, masks, and rows within the bytes, which come from Bits when it is given); empty to refuse.
std::optional<TCheckedDIB> CheckPackedDIB(std::span<const uint8_t> Dib, const std::span<const uint8_t>* Bits);

} // namespace qm

// A packed DIB of columns x1 .. x2-1 and rows y1 .. y2-1 (x2 or y2 of 0: up to the edge; the rectangle is
// clamped to the picture): 1-bit for cv1g, 8-bit with a colour table for cv8p and cv8g, 24-bit for cv24RGB,
// other formats through a cv24RGB copy. Rows are stored bottom-up; the bytes that carry no pixel are zero.
// Resolutions are in dots per inch. Empty when the block cannot be allocated.
qm::TDIBBlock _CopyBitmaptoDIBEx(TCVBaseBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dpix,
                                 int32_t dpiy);

// Fills Bitmap from a packed DIB (cv1g for 1-bit DIBs, cv24RGB otherwise) and returns the DIB's bit count.
// The first form finds the pixel rows inside Dib, behind the header and colour table; the second takes them
// from Bits and reads only the header, masks and colour table from Dib. A DIB whose header, sizes, colour table
// or masks do not fit the bytes given is refused: the result is 0 and Bitmap is left empty. So is a layout that is
// not converted (run-length encoded, 24 bits with bit fields, unknown or embedded codes), before anything is
// allocated: its declared size has no pixels behind it.
int32_t _CopyDIB2BitmapEx(std::span<const uint8_t> Dib, TCVBaseBitmap& Bitmap);
int32_t _CopyDIB2BitmapEx(std::span<const uint8_t> Dib, TCVBaseBitmap& Bitmap, std::span<const uint8_t> Bits);

// The same for a class-library bitmap.
int32_t _CopyDIB2Bitmap(std::span<const uint8_t> Dib, TBitmap& Bitmap);
int32_t _CopyDIB2Bitmap(std::span<const uint8_t> Dib, TBitmap& Bitmap, std::span<const uint8_t> Bits);

// Gamma-corrects the pixels of an uncompressed 24-bit packed DIB in place; any other DIB, or one whose rows do
// not fit in the block, is left alone.
void CVDIBGamma(std::span<uint8_t> Dib, double Gamma);
