// The selection mask TCVMask: which pixels of a picture are selected, one bit or one strength byte per pixel.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;
class TCanvas;
class TCVBitmap;

// One bit (selected or not) or one byte (strength 0..255) per pixel, rows bottom-up, each row padded to 32
// bits. Beside the bits it keeps the inclusive bounding box of the selected pixels and a flag telling that
// every pixel is at its maximum.
//
// The box and the flag are plain fields that callers may read and set (a paste sets the box of the pasted
// picture): the box is conservative (it may be larger than the selection, never smaller, except where a caller
// sets it), and Full is only true when every pixel is at its maximum. Every operation clips the box to the mask
// before it walks it, so a box that lies partly or wholly outside the mask is harmless.
class TCVMask : public TObject
{
public:
    // X1 of the empty box; IsEmpty tests it. The empty box is X1 = Y1 = this value, X2 = Y2 = 0.
    static constexpr int32_t EmptyBoxStart = 2147483647;
    // A point with this x separates the polygons of one DrawPolygon call; it belongs to none of them.
    static constexpr int32_t PolygonSeparatorX = 1048575;

    TCVMask();
    ~TCVMask() override;
    TCVMask(const TCVMask&) = delete;
    TCVMask& operator=(const TCVMask&) = delete;

    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    // 1 or 8; 0 while no bits are allocated.
    int32_t GetBitsPerPixel() const { return FBitsPerPixel; }
    // Bytes per row, a multiple of 4.
    int64_t GetRowLen() const { return FRowLen; }
    // The first byte of the bottom row; nil while no bits are allocated.
    uint8_t* GetBits() { return FBits.get(); }
    const uint8_t* GetBits() const { return FBits.get(); }

    // Frees the old bits and the zoomed copy and allocates zeroed bits with an empty box and Full false.
    // False (and a mask without bits) when the size is not positive, the depth is neither 1 nor 8 or the
    // memory cannot be had.
    bool AllocateBits(int32_t Width, int32_t Height, int32_t BitsPerPixel);
    // Frees the zoomed copy and the bits; the sizes become 0, the box stays as it was.
    void FreeBits();
    // Same size, depth, bits, box and Full as Source; nil does nothing. When the memory cannot be had the mask
    // keeps what it had.
    void Assign(const TCVMask* Source);
    // A new mask of Width x Height at the same depth, each pixel taken from the nearest source pixel above and
    // left of it. Without bits, or for a size that is not positive, the new mask has no bits.
    std::unique_ptr<TCVMask> CreateResampledMask(int32_t Width, int32_t Height) const;
    // New size at the same depth, keeping the top-left content; new pixels are not selected. A size that is not
    // positive frees the bits and empties the box; when the memory cannot be had nothing changes.
    void Resize(int32_t Width, int32_t Height);

    // Row y, 0 being the top row; nil for a row outside the mask.
    uint8_t* GetScanLine(int32_t y);
    const uint8_t* GetScanLine(int32_t y) const;
    // 1-bit: 0 or 1; 8-bit: 0..255; 0 outside the mask.
    int32_t GetPixel(int32_t x, int32_t y) const;
    bool IsPointInside(int32_t x, int32_t y) const { return GetPixel(x, y) != 0; }
    // Points outside the mask are ignored. A nonzero value grows the box; Full survives only the maximum
    // (255 for an 8-bit mask, any nonzero value for a 1-bit mask). An 8-bit pixel keeps the low byte of value.
    void SetPixel(int32_t x, int32_t y, int32_t Value);
    // Every byte of the bits, row padding included, becomes the low byte of Value; the box is unchanged;
    // Full = (Value = 255). A mask without bits is left alone.
    void Fill(int32_t Value);
    // Fill(0) and the empty box.
    void Empty();
    bool IsEmpty() const { return X1 == EmptyBoxStart; }
    // The box of the selected pixels, recomputed from the bits.
    void SyncRect();
    // Full, recomputed from the bits.
    void SyncFull();

    // Fills columns x1..x2 of row y, clipped to the mask: a 1-bit mask sets the bits for value 1 and clears them
    // for any other value, an 8-bit mask takes the low byte of value. The result is the number of pixels drawn.
    int32_t DrawHorizontalLine(int32_t Value, int32_t x1, int32_t y, int32_t x2);
    // Fills the polygons of Points (separated by points whose x is PolygonSeparatorX) with Value, then SyncFull.
    void DrawPolygon(int32_t Value, const TPoint* Points, int32_t Count);
    // Fills one polygon: each edge covers the rows from its upper end to the row above its lower end, each row
    // the columns from the left edge of a pair to the column before the right one.
    void DrawSinglePolygon(int32_t Value, const TPoint* Points, int32_t Count);

    // Inverts the selection: selected pixels become 0, the others Value. An empty mask is left alone.
    void Negative(int32_t Value);
    // Clears every pixel of the box outside the inclusive rectangle, then SyncRect and SyncFull.
    void Intersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Intersects the mask with a cv8g or cv8p alpha channel placed at (x, y): a 1-bit mask loses the pixels
    // under alpha 0, an 8-bit pixel becomes min(alpha, pixel). Then SyncRect when SyncBox, and SyncFull.
    // Other formats change nothing.
    void CombineWithAlpha(TCVBitmap& Alpha, int32_t x, int32_t y, bool SyncBox);
    // Moves the content of the box by (dx, dy). With CutBox the box is cut so that the moved content stays
    // inside the mask; without it dx and dy are limited so that the whole box stays inside, and handed back.
    void TranslateBitmap(int32_t& dx, int32_t& dy, bool CutBox);

    // Copies the selected pixels of the box from Source into Dest. A bitmap flagged as box-sized is addressed
    // relative to the box's corner, the other in picture coordinates; the walk is clipped to both bitmaps and
    // the mask. With WithAlpha, CopyCVBitmapAlpha follows.
    void CopyCVBitmap(TCVBitmap& Dest, TCVBitmap& Source, bool DestIsBox, bool SourceIsBox, bool WithAlpha);
    // Writes the selection into Dest's alpha channel (created when missing) over the same rectangle.
    void CopyCVBitmapAlpha(TCVBitmap& Dest, TCVBitmap& Source, bool DestIsBox, bool SourceIsBox);
    // The class-library twin of CopyCVBitmap for two 24-bit or two 1-bit bitmaps.
    void CopyBitmap(TBitmap& Dest, TBitmap& Source, bool DestIsBox, bool SourceIsBox);

    // Inverts the canvas colours under the selected pixels of a 1-bit mask, the source rectangle (mask pixels)
    // stretched onto the destination rectangle (canvas pixels). Other depths and an empty mask draw nothing.
    void InvertCanvas(TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                      int32_t ySrc, int32_t dxSrc, int32_t dySrc);
    // Draws the border pixels of the selection, zoomed, in dashes of four pixels of Color2 and Color1 along
    // x + y, which move by one pixel as Phase steps by one. Leaves the canvas pen solid and copying.
    void DrawOutline(TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                     int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Phase, TColor Color1, TColor Color2);
    // Paints a grey checkerboard over everything of a 24-bit bitmap that lies outside the selection.
    void DrawOuter(TBitmap& Bitmap, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                   int32_t ySrc, int32_t dxSrc, int32_t dySrc);

    // Inclusive bounding box of the selected pixels; see EmptyBoxStart.
    int32_t X1 = EmptyBoxStart;
    int32_t Y1 = EmptyBoxStart;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    // Every pixel is at its maximum (all bits set, or all bytes 255). False is always safe.
    bool Full = false;

private:
    struct FreeBlock
    {
        void operator()(uint8_t* p) const noexcept;
    };
    using Block = std::unique_ptr<uint8_t, FreeBlock>;

    // A zoomed copy of the visible part of the mask at the mask's depth, rows bottom-up.
    struct TZoomBuffer
    {
        Block Bits;
        int32_t Width = 0;
        int32_t Height = 0;
        int64_t RowLen = 0;
        int32_t BitsPerPixel = 0;
        // Buffer pixel (c, r), r = 0 being the top row.
        bool IsSet(int32_t c, int32_t r) const;
    };

    void SetEmptyBox();
    void FreeZoomBuffer();
    // Grows the box to take in a point of the mask.
    void TakeIntoBox(int32_t x, int32_t y);
    // Clears Full unless Value is the maximum of the depth.
    void KeepFullFor(int32_t Value);
    bool IsMaximum(int32_t Value) const;
    // Builds the zoomed copy for a dw x dh destination of the source rectangle; false when nothing was built.
    bool BuildZoomBuffer(int32_t dw, int32_t dh, int32_t xs, int32_t ys, int32_t dxs, int32_t dys);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitsPerPixel = 0;
    int64_t FRowLen = 0;
    Block FBits;
    TZoomBuffer FZoom;
    // The 1 x 1 24-bit bitmap through which outline pixels are drawn.
    std::unique_ptr<TBitmap> FPixelBitmap;
};
