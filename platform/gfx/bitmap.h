// The class library's bitmap: a device-independent pixel buffer with rows, a pixel format and a colour table.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The class library's pixel formats, in its order. pfDevice is the screen's own format (32 bits here);
// pfCustom stands for layouts this bitmap cannot hold and is never a bitmap's format.
enum TPixelFormat : uint8_t
{
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

// One colour-table entry, in the byte order a device-independent bitmap stores it.
struct TRGBQuad
{
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
    friend constexpr bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// Bits per pixel of a format as its rows hold them: 1, 4, 8, 16 (15 and 16 bits), 24 or 32 (also pfDevice); 0 for
// pfCustom.
int32_t TBitmapStorageBits(TPixelFormat Format);

class TCanvas;

namespace qm {

// Pixel X of a row in Format as a colour (reserved byte 0); indexed formats look it up in Colors.
TRGBQuad DecodeTBitmapPixel(const uint8_t* Row, int32_t X, TPixelFormat Format, const TRGBQuad* Colors);
// Writes Color as pixel X of a row in Format: indexed formats store the nearest of the Count entries of
// Colors (the first on ties), 15 and 16 bits keep the high bits of each channel, 32 bits a reserved byte of 0.
void EncodeTBitmapPixel(uint8_t* Row, int32_t X, TPixelFormat Format, const TRGBQuad* Colors, uint32_t Count,
                        const TRGBQuad& Color);
// The bytes of a row of Width pixels of Bits each, rounded up to whole 32-bit words: the rows of bitmaps and DIBs.
int64_t AlignedRowLen(int64_t Width, int32_t Bits);

} // namespace qm

// A bitmap whose pixels live in one buffer of rows, each row aligned to 32 bits, row 0 (the top row) first.
// Indexed formats (1, 4 and 8 bits) carry a colour table of 2, 16 or 256 entries. A new bitmap is empty
// (0 x 0) and has the device format. Changing the size keeps the overlapping top-left content and clears
// the rest; changing the format converts every pixel (indexed targets take the depth's standard colour
// table and the nearest colour of it, the first on ties). Failures raise: EInvalidGraphic for an invalid
// size, format or row, EOutOfMemory when the buffer cannot be had (the bitmap then keeps what it had).
class TBitmap : public TObject
{
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    void SetWidth(int32_t Value) { SetSize(Value, FHeight); }
    void SetHeight(int32_t Value) { SetSize(FWidth, Value); }
    void SetSize(int32_t Width, int32_t Height);

    TPixelFormat GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);

    // Address of row Row, 0 being the top row; the address stays valid until the size or format changes.
    uint8_t* ScanLine(int32_t Row);
    const uint8_t* ScanLine(int32_t Row) const;

    // Set by whoever changed the pixels through ScanLine, so that a control showing the bitmap repaints.
    bool GetModified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    // The colour table, read and written as a device-independent bitmap's: entries Start .. Start+Count-1
    // that exist; the result is the number of entries read or written (0 for formats without a table).
    uint32_t GetColorTable(uint32_t Start, uint32_t Count, TRGBQuad* Colors) const;
    uint32_t SetColorTable(uint32_t Start, uint32_t Count, const TRGBQuad* Colors);
    uint32_t GetColorTableSize() const { return FColorCount; }

    // The canvas that draws on this bitmap, made on first use; it follows later size and format changes.
    TCanvas* GetCanvas();

private:
    struct FreeBuffer
    {
        void operator()(uint8_t* p) const noexcept;
    };
    using Buffer = std::unique_ptr<uint8_t, FreeBuffer>;

    void ChangeStorage(int32_t Width, int32_t Height, TPixelFormat Format);

    Buffer FPixels;
    int64_t FRowLen = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FModified = false;
    TPixelFormat FPixelFormat = pfDevice;
    uint32_t FColorCount = 0;
    TRGBQuad FColors[256] = {};
    std::unique_ptr<TCanvas> FCanvas;
};
