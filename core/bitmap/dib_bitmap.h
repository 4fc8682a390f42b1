// The DIB-section bitmap: 1 or 24-bit bottom-up pixels with their own canvas, and TCVBitmap's copies to and from it.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/dib.h"

#include <cstdint>
#include <memory>

// A pixel holder whose rows are a DIB section (1 or 24 bits, rows 32-bit aligned and stored bottom-up) selected
// into its own canvas, so that the canvas draws into the pixels and copies out of them directly. Its colour
// table is black and white; its palette, as a TCVBaseBitmap, is empty.
class TCVDibbitmap : public TCVBaseBitmap
{
public:
    TCVDibbitmap();
    ~TCVDibbitmap() override;
    TCVDibbitmap(const TCVDibbitmap&) = delete;
    TCVDibbitmap& operator=(const TCVDibbitmap&) = delete;

    // The slots of the base. Row 0 is the top row, the last of the stored rows; nullptr without pixels.
    uint8_t* GetScanLine(int32_t Row) override;
    int32_t GetBitCount() override { return FBitCount; }
    int32_t GetHeight() override { return FHeight; }
    int32_t GetWidth() override { return FWidth; }
    // cv1g for 1 bit, cv24RGB for 24 bits, cvnull without pixels.
    TCVPixelFormat GetPixelFormat() override;
    int64_t GetRowLen() override { return FRowLen; }
    TRGB GetPalette(int32_t Index) override;
    void SetPalette(int32_t Index, TRGB Color) override;
    int32_t GetPaletteLen() override { return 0; }
    // Only cv1g and cv24RGB: AllocateBits with 1 or 24 bits. False for every other format, changing nothing.
    bool Allocate(int32_t Width, int32_t Height, TCVPixelFormat PixelFormat) override;
    // Only from another TCVDibbitmap: its size, depth and pixels, when they can be had.
    void Assign(TObject* Source) override;
    void CopyPaletteTo(TCVBaseBitmap* Target) override;

    // New pixels (cleared) of a size and depth (1 or 24). False at once, changing nothing, for a width or height
    // of 0. Otherwise the old pixels go first; when the new ones cannot be had (another depth, too large, no
    // memory) the bitmap is left empty, as after FreeBits, and the result is false.
    bool AllocateBits(uint32_t Width, uint32_t Height, uint32_t BitCount);
    // Frees the pixels and the canvas; size and depth become 0.
    void FreeBits();
    // Bitmap becomes a 1-bit or 24-bit bitmap of this size holding these rows, top row first.
    void CopyToTBitmap(TBitmap& Bitmap);

    // The canvas drawing on the pixels (the device context); nullptr without pixels.
    TCanvas* GetMemoryDC() { return FMemoryDC.get(); }
    TDibSection* GetDibSection() { return FDibSection.get(); }
    // The header of the pixels: size, depth, bottom-up rows, image size, colour table black and white.
    const TBitmapInfo& GetDibInfo() const { return FDibInfo; }
    // The stored rows, bottom row first; nullptr without pixels.
    uint8_t* GetDibBits() { return FDibBits; }

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitCount = 0;
    int64_t FRowLen = 0;
    std::unique_ptr<TCanvas> FMemoryDC;
    std::unique_ptr<TDibSection> FDibSection;
    TBitmapInfo FDibInfo;
    uint8_t* FDibBits = nullptr;
};
