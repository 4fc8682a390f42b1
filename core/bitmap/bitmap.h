// The pixel container TCVBitmap and its abstract base: fields, life, storage places, rows, palette, alpha channel,
// pixel accessors, fills, size changes and copies between bitmaps.
#pragma once

#include "core/base/bit_counts.h"
#include "core/base/defs.h"
#include "core/base/file_buffer.h"
#include "core/bitmap/dib_exchange.h"
#include "platform/base/temp_file.h"
#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

enum TCVRenderOperation : uint8_t; // core/colour/blend.h

enum TCVDitherMethod : uint8_t
{
    cvOrdered,
    cvThreshold,
};

enum TCVMemoryAllocator : uint8_t
{
    cvmaVCL,
    cvmaSystem,
    cvmaAuto,
};

enum TCVHAlign : uint8_t
{
    cvhLeft,
    cvhCenter,
    cvhRight,
};

enum TCVVAlign : uint8_t
{
    cvvTop,
    cvvCenter,
    cvvBottom,
};

namespace qm {

// The largest single memory block a picture asks for before it tries fragments; a negative value lifts the
// limit (the default). Lets tests put pictures into fragments.
void SetPixelBlockLimit(int64_t bytes);

} // namespace qm

// Image size in bytes from which new bitmaps keep their pixels in a temporary file; -1 means the total
// physical memory divided by 1.3.
extern constinit int64_t CVDefMinFileSize;

// What every pixel holder offers: rows, size, format and palette. Row 0 is the top row.
class TCVBaseBitmap : public TObject
{
public:
    // Narrowed by operations that only read or only write rows, for their duration. TCVBitmap addresses every
    // place directly (its temporary file is mapped whole), so the narrowing changes how no row is served.
    TCVDataAccess GetAccess() const { return FAccess; }
    void SetAccess(TCVDataAccess Value) { FAccess = Value; }

    virtual uint8_t* GetScanLine(int32_t Row) = 0;
    virtual int32_t GetBitCount() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetWidth() = 0;
    virtual TCVPixelFormat GetPixelFormat() = 0;
    virtual int64_t GetRowLen() = 0;
    virtual TRGB GetPalette(int32_t Index) = 0;
    virtual void SetPalette(int32_t Index, TRGB Color) = 0;
    virtual int32_t GetPaletteLen() = 0;
    virtual bool Allocate(int32_t Width, int32_t Height, TCVPixelFormat PixelFormat) = 0;
    virtual void Assign(TObject* Source) = 0;
    virtual void CopyPaletteTo(TCVBaseBitmap* Target) = 0;

protected:
    TCVDataAccess FAccess{cvdRead, cvdWrite};
};

namespace qm {

// Narrows a bitmap's Access for the life of the scope and restores it afterwards.
class TAccessScope
{
public:
    TAccessScope(TCVBaseBitmap& bitmap, TCVDataAccess access) : FBitmap(bitmap), FSaved(bitmap.GetAccess())
    {
        bitmap.SetAccess(access);
    }
    ~TAccessScope() { FBitmap.SetAccess(FSaved); }
    TAccessScope(const TAccessScope&) = delete;
    TAccessScope& operator=(const TAccessScope&) = delete;

private:
    TCVBaseBitmap& FBitmap;
    TCVDataAccess FSaved;
};

} // namespace qm

class TCVDibbitmap;
class TCVMask;

// The picture every part of the library passes around. Its pixels live in one aligned memory block (rows
// bottom-up), in row fragments (rows top-down inside each), in a temporary file mapped whole (rows top-down),
// or inside a class-library bitmap it wraps (rows top-down). Rows are reached through GetScanLine only; a
// routine that walks rows by address takes the step between rows from GetRowStride.
//
// Row and pixel indices are checked by assertions in debug builds and not at all in optimised builds:
// callers keep them inside the picture.
class TCVBitmap : public TCVBaseBitmap
{
public:
    TCVBitmap();
    TCVBitmap(int32_t Width, int32_t Height, TCVPixelFormat PixelFormat);
    // An alpha channel: cv8g, all 255 and Full; a cvTBitmap location becomes cvMemory.
    TCVBitmap(int32_t Width, int32_t Height, TCVLocation Location);
    ~TCVBitmap() override;
    TCVBitmap(const TCVBitmap&) = delete;
    TCVBitmap& operator=(const TCVBitmap&) = delete;

    // The slots of the base.
    uint8_t* GetScanLine(int32_t Row) override;
    int32_t GetBitCount() override;
    int32_t GetHeight() override;
    int32_t GetWidth() override;
    TCVPixelFormat GetPixelFormat() override;
    int64_t GetRowLen() override;
    TRGB GetPalette(int32_t Index) override;
    void SetPalette(int32_t Index, TRGB Color) override;
    int32_t GetPaletteLen() override;
    bool Allocate(int32_t Width, int32_t Height, TCVPixelFormat PixelFormat) override;
    // Copies a TCVBitmap or a class-library TBitmap; other sources are ignored.
    void Assign(TObject* Source) override;
    void CopyPaletteTo(TCVBaseBitmap* Target) override;

    int32_t GetChannelCount();
    bool IsEmpty();
    void FreeImage(bool FreeAlpha);
    // Converts the pixels unless the format is already Value (see ConvertToPixelFormat).
    bool SetPixelFormat(TCVPixelFormat Value);

    // Rows of every place stay valid until the storage changes (allocation, size or place change, FreeImage),
    // so GetRow is GetScanLine, and FreeRow and FreeAllMaps have nothing to release.
    uint8_t* GetRow(int32_t Row) { return GetScanLine(Row); }
    void FreeRow(int32_t Row);
    void FreeAllMaps();
    // The distance in bytes (negative for bottom-up rows) from each row to the next when every row lies at the
    // same distance from the one before; empty when they do not (fragments) or there are fewer than two rows.
    std::optional<int64_t> GetRowStride();

    // Alpha channel.
    TCVBitmap* GetAlphaChannel();
    // Takes Channel as the alpha channel and hands the one it replaces back to the caller, who decides its fate.
    std::unique_ptr<TCVBitmap> SetAlphaChannel(std::unique_ptr<TCVBitmap> Channel);
    bool GetHasAlphaChannel() const { return FImage.AlphaChannel != nullptr; }
    void RemoveAlphaChannel(bool Blend, TColor Background);
    uint8_t GetAlpha(int32_t X, int32_t Y);
    void SetAlpha(int32_t X, int32_t Y, uint8_t Value);
    void SyncFull();

    // Copies pixels, size, format and palette; keeps this bitmap's alpha channel and settings; Full false. The copy
    // is made apart and then takes the old storage's place: false, with this bitmap as it was, when it cannot be
    // had. An empty Source changes nothing.
    bool AssignImage(TCVBitmap& Source);
    // What AssignImage gives, for a Result that is not needed afterwards: its storage itself becomes this bitmap's,
    // so that the picture is replaced whole and no second copy is made; Result is left without pixels, holding its
    // alpha channel for a caller that made one to take. Where the storage cannot move (this bitmap wraps a
    // class-library bitmap, Result lives in one or in memory it does not own, or the row alignments differ) the
    // pixels are copied as AssignImage copies them. False, with this bitmap as it was, for an empty Result or when
    // that copy cannot be had.
    bool MoveImageFrom(TCVBitmap& Result);

    // Storage places.
    TCVLocation GetLocation() const { return FLocation; }
    void SetLocation(TCVLocation Value);
    int32_t GetBitAlignment() const { return FBitAlignment; }
    void SetBitAlignment(int32_t Alignment);
    // Hands the whole storage to Target and leaves this bitmap empty.
    void SwitchTo(TCVBitmap& Target);
    void EncapsulateTBitmap(TBitmap* Bitmap, bool FreeFirst);
    void EncapsulateMemory(uint8_t* Buffer, int32_t Width, int32_t Height, TCVPixelFormat PixelFormat, bool FreeFirst);
    // Wraps Buffer as EncapsulateMemory without freeing first (the alpha channel and the palette stay), and holds
    // Owner, which keeps Buffer alive, for as long as this bitmap's storage is Buffer: SwitchTo hands it on with
    // the storage, and any new storage lets it go.
    void EncapsulateMemory(uint8_t* Buffer, int32_t Width, int32_t Height, TCVPixelFormat PixelFormat,
                           std::shared_ptr<const void> Owner);
    TBitmap* GetVclBitmap();
    // Moves the picture into the wrapped place and returns the wrapped bitmap's canvas.
    TCanvas* GetCanvas();
    int32_t GetCanvasCurrentAlpha() const { return FCanvasCurrentAlpha; }
    void SetCanvasCurrentAlpha(int32_t Value);
    void UpdateFromTBitmap();
    void BuildBitmapScanlines();
    void FreeBitmapScanlines();
    void UpdateTBitmapPalette();

    // Pixel accessors (X column, Y row, both inside the picture).
    bool GetPixels_cv1g(int32_t X, int32_t Y);
    void SetPixels_cv1g(int32_t X, int32_t Y, bool Value);
    uint8_t GetPixels_cv8(int32_t X, int32_t Y);
    void SetPixels_cv8(int32_t X, int32_t Y, uint8_t Value);
    uint16_t GetPixels_cv16g(int32_t X, int32_t Y);
    void SetPixels_cv16g(int32_t X, int32_t Y, uint16_t Value);
    float GetPixels_cv32f(int32_t X, int32_t Y);
    void SetPixels_cv32f(int32_t X, int32_t Y, float Value);
    TCMYK GetPixels_cvCMYK(int32_t X, int32_t Y);
    void SetPixels_cvCMYK(int32_t X, int32_t Y, TCMYK Value);
    TCIELab GetPixels_cvCIELab(int32_t X, int32_t Y);
    void SetPixels_cvCIELab(int32_t X, int32_t Y, TCIELab Value);
    TRGB GetPixels_cv24RGB(int32_t X, int32_t Y);
    void SetPixels_cv24RGB(int32_t X, int32_t Y, TRGB Value);
    TRGB* GetPPixels_cv24RGB(int32_t X, int32_t Y);
    TRGB48 GetPixels_cv48RGB(int32_t X, int32_t Y);
    void SetPixels_cv48RGB(int32_t X, int32_t Y, TRGB48 Value);
    TRGB48* GetPPixels_cv48RGB(int32_t X, int32_t Y);
    // Any format as a colour.
    TRGB GetPixels(int32_t X, int32_t Y);

    // Fills (Value read per format) and canvas size.
    void Fill(double Value);
    void FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double Value);
    // New columns and rows are cleared to 0; the size stays as it was when the new storage cannot be had.
    void SetWidth(int32_t Value);
    void SetHeight(int32_t Value);
    // The canvas size: the picture (and its alpha channel) placed by the alignments in a picture of the new size
    // made apart, the rest filled with Background (AlphaFill). False, with the picture as it was, when the new
    // picture cannot be had.
    bool Resize(int32_t NewWidth, int32_t NewHeight, double Background, int32_t AlphaFill, TCVHAlign HAlign,
                TCVVAlign VAlign);
    // What Resize would make of this picture, made in Dest (which takes this bitmap's place and alignment) while
    // this one stays as it is: for a routine that works on the larger picture and may yet fail. False, with Dest
    // as it was, when it cannot be had or when this picture lives in a class-library bitmap.
    bool ResizeTo(TCVBitmap& Dest, int32_t NewWidth, int32_t NewHeight, double Background, int32_t AlphaFill,
                  TCVHAlign HAlign, TCVVAlign VAlign);
    // Moves the inclusive region to (DestX, DestY), filling what it leaves; false, with nothing moved, when the
    // region's copy cannot be had (an empty region moves nothing and is no failure).
    bool MoveRegion(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t DestX, int32_t DestY, double FillValue);

    // Format conversion (pixel_convert.cpp). Converts the pixels in place; a picture without pixels only takes
    // the format. False, with the picture left as it was, when the converted picture cannot be allocated; in the
    // wrapped place, false when the class-library bitmap cannot hold the format asked for.
    bool ConvertToPixelFormat(TCVPixelFormat PixelFormat);
    // Fills this bitmap, allocated in its target format and of Source's size, from Source: directly, or by
    // first converting Source itself to cv24RGB (Source keeps that format). This bitmap then takes over
    // Source's alpha channel (none when Source has none). False, with nothing changed, for another size, a
    // wrapped target or when Source cannot be converted to cv24RGB.
    bool CopyAndConvertFormat(TCVBitmap& Source);

    // Copies between bitmaps and other holders (bitmap_convert.cpp).
    // The rectangle clipped to both bitmaps; pixels move between equal formats, and from cv1g to cv24RGB.
    void CopyRectTo(TCVBitmap& Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t Width,
                    int32_t Height);
    // Over the rectangle clipped as CopyRectTo clips it, Dest's alpha becomes the larger of both alphas
    // (a missing channel is created opaque first).
    void MergeAlphaRectTo(TCVBitmap& Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t Width,
                          int32_t Height);
    // Bitmap takes this image's size, pixels and colours. Raises Exception for cvCMYK, cv48RGB and cvCIELab,
    // leaving Bitmap 1 x 1.
    void CopyToTBitmap(TBitmap& Bitmap);
    void CopyFromTBitmap(TBitmap& Bitmap);
    // Reads a packed DIB: the whole block, or its header (with colour table or masks) and its rows apart; an
    // empty Bits reads the rows behind the colour table. A DIB that does not fit its bytes leaves this bitmap
    // empty.
    void CopyFromDIB(const qm::TDIBBlock& Dib);
    void CopyFromDIB(std::span<const uint8_t> Header, std::span<const uint8_t> Bits);
    // A packed DIB of the whole image, or of columns X1 .. X2-1 and rows Y1 .. Y2-1, at gDefaultDPIX x
    // gDefaultDPIY; empty when the memory cannot be had.
    qm::TDIBBlock CreateDIB();
    qm::TDIBBlock CreateDIB(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);

    // Masks and alpha (bitmap_mask_copies.cpp).
    // A 1-bit mask gives a cv1g image, an 8-bit mask a cv8g image of its size; no mask fills with 255.
    void CopyFromTCVMask(TCVMask* Mask);
    // cv1g gives a 1-bit mask, cv8g and cv24RGB (its grey) an 8-bit mask of this size; other formats nothing.
    void CopyToTCVMask(TCVMask& Mask);
    // Dest becomes the mask's box of this picture (palette included), with only the selected pixels copied
    // over the box's own pixels or over Background; nothing for an empty mask.
    void CopyWithMask1(TCVBitmap& Dest, TCVMask& Mask);
    void CopyWithMask1(TCVBitmap& Dest, TCVMask& Mask, TColor Background);
    // Writes this box-sized picture into Dest at the mask's box through the mask, alpha channel included.
    void CopyWithMask2(TCVBitmap& Dest, TCVMask& Mask);
    // cv32RGB pictures: the fourth byte of every pixel goes to the alpha channel (ToAlpha) or comes from it.
    void SynchronizeRGBA(bool ToAlpha);

    // Whole-image tests (bitmap_inspection.cpp).
    // Every pixel byte (not the row's alignment bytes) is 0.
    bool IsAllBlack();
    // Palette entries (cv8p) or pixels (cv24RGB, cv48RGB, cv32RGB) all have red = green = blue; other
    // formats are grey.
    bool IsGrayScale();
    // cv8g, cv16g, cv32f: RenderBlack and RenderWhite become the smallest and largest sample.
    void AutoCalcBWValues();

    // Copies to and from a DIB-section bitmap (core/bitmap/dib_bitmap.cpp).
    void CopyFromTDibBitmap(TCVDibbitmap* Dib);
    void MergeFromTDibBitmap(TCVDibbitmap* Dib, int32_t X, int32_t Y);
    void CopyToTDibBitmap(TCVDibbitmap* Dib, int32_t X, int32_t Y, int32_t Width, int32_t Height);

    // The raw block (core/bitmap/raw_block.h): its size, writing it (true when all of it was written; a buffer smaller
    // than CalcRAWSize gets nothing), reading it (false leaves the bitmap unchanged, or empty once reallocated).
    int64_t CalcRAWSize();
    bool SaveRAWToBufferOrStream(std::span<uint8_t> Buffer, TStream* Stream);
    bool LoadRAWFromBufferOrStream(std::span<const uint8_t> Buffer, TStream* Stream);

    // Rendering into a cv24RGB picture (render/render.h); tables handed back to the caller are released with std::free.
    void RenderToTCVBitmap(TCVBitmap& ABitmap, uint8_t**& ScanLine, int32_t*& XLUT, int32_t*& YLUT,
                           const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                           int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha, bool SolidBackground,
                           int32_t Transparency, TResampleFilter Filter, bool FreeTables,
                           TCVRenderOperation RenderOperation);
    void RenderToTCVBitmapEx(TCVBitmap& ABitmap, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                             int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency, TResampleFilter Filter,
                             TCVRenderOperation RenderOperation);
    void RenderToTBitmap(TBitmap& ABitmap, uint8_t**& ScanLine, int32_t*& XLUT, int32_t*& YLUT, const TRect* UpdRect,
                         int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc,
                         int32_t dxSrc, int32_t dySrc, bool EnableAlpha, bool SolidBackground, int32_t Transparency,
                         TResampleFilter Filter, bool FreeTables, TCVRenderOperation RenderOperation);
    void RenderToTBitmapEx(TBitmap& ABitmap, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                           int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency, TResampleFilter Filter,
                           TCVRenderOperation RenderOperation);

    // Output to canvases, printers and other bitmaps (render/device_render.cpp). Empty sizes draw nothing.
    // The whole picture into the destination rectangle: as a DIB stretched by the canvas (rfNone), or resampled
    // with the filter and sent in strips (the print path), with gamma; each step goes to the print log. False
    // when the memory for the DIB or the resized picture could not be had (nothing, or only some strips, drawn).
    bool RenderToCanvas(TCanvas& Canvas, int32_t x, int32_t y, int32_t width, int32_t height, TResampleFilter Filter,
                        double Gamma);
    // The picture at its own size, unfiltered.
    void DrawToCanvas(TCanvas& Canvas, int32_t x, int32_t y);
    // Renders the source rectangle over what the canvas shows in the destination rectangle, blended by
    // Transparency and the operation.
    void RenderToCanvasWithAlpha(TCanvas& Canvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                 int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency,
                                 TResampleFilter Filter, TCVRenderOperation RenderOperation);
    // Stretches the source rectangle into the destination rectangle of a cv24RGB Dest (any other Dest is left
    // alone) and writes Dest's alpha there: the source's alpha limited to Transparency, or Transparency. Source
    // coordinates outside the picture read its nearest edge pixel.
    void StretchRectTo(TCVBitmap& Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                       int32_t ySrc, int32_t dxSrc, int32_t dySrc, TResampleFilter Filter, int32_t Transparency);

    // Settings.
    bool GetFull() const { return FImage.Full; }
    void SetFull(bool Value) { FImage.Full = Value; }
    // The default comes from the physical memory, read only when a size is asked for or storage is placed:
    // most bitmaps (wrappers, small scratch images) never need it.
    int64_t GetMinFileSize() const { return FMinFileSize != kMinFileSizePending ? FMinFileSize : DefaultMinFileSize(); }
    void SetMinFileSize(int64_t Value) { FMinFileSize = Value; }
    TCVMemoryAllocator GetAllocator() const { return FAllocator; }
    void SetAllocator(TCVMemoryAllocator Value) { FAllocator = Value; }
    TCVDitherMethod GetDitherMethod() const { return FDitherMethod; }
    void SetDitherMethod(TCVDitherMethod Value) { FDitherMethod = Value; }
    int32_t GetPaletteColors() const { return FPaletteColors; }
    void SetPaletteColors(int32_t Value) { FPaletteColors = Value; }
    double GetRenderBlack() const { return FRenderBlack; }
    void SetRenderBlack(double Value) { FRenderBlack = Value; }
    double GetRenderWhite() const { return FRenderWhite; }
    void SetRenderWhite(double Value) { FRenderWhite = Value; }
    // Channels outside 0..3 read 0 and are not written.
    int32_t GetChannelOffset(int32_t Channel) const
    {
        return Channel >= 0 && Channel < 4 ? FChannelOffset[static_cast<size_t>(Channel)] : 0;
    }
    void SetChannelOffset(int32_t Channel, int32_t Value);
    bool GetChannelOffsetActive() const { return FChannelOffsetActive; }
    int32_t GetRenderContrast() const { return FRenderContrast; }
    void SetRenderContrast(int32_t Value) { FRenderContrast = Value; }
    int32_t GetUndoLayer() const { return FUndoLayer; }
    void SetUndoLayer(int32_t Value) { FUndoLayer = Value; }
    bool GetServesAsAlpha() const { return FServesAsAlpha; }
    bool GetReallocPending() const { return FReallocPending; }
    bool GetWrapsForeignBitmap() const { return FImage.WrapsForeignBitmap; }
    bool GetWrapsForeignMemory() const { return FImage.WrapsForeignMemory; }
    int32_t GetFragmentCount() const { return static_cast<int32_t>(FImage.Fragments.size()); }
    int32_t GetFragmentRows() const { return FImage.FragmentRows; }

private:
    // A block of pixel memory, returned to the allocator that made it.
    struct TBlock
    {
        uint8_t* Raw = nullptr;
        TCVMemoryAllocator By = cvmaAuto;

        TBlock() = default;
        TBlock(uint8_t* raw, TCVMemoryAllocator by) : Raw(raw), By(by) {}
        TBlock(TBlock&& other) noexcept;
        TBlock& operator=(TBlock&& other) noexcept;
        ~TBlock();
        void Release() noexcept;
    };

    // Everything SwitchTo hands over: the picture and the storage that holds it.
    struct TImage
    {
        int32_t Width = 0;
        int32_t Height = 0;
        int32_t BitCount = 0;
        int32_t ChannelCount = 0;
        int64_t RowLen = 0;
        TCVPixelFormat PixelFormat = cvnull;
        bool Full = false;
        std::unique_ptr<TRGB[]> Palette;
        int32_t PaletteLen = 0;
        std::unique_ptr<TCVBitmap> AlphaChannel;
        // Memory: one block, or fragments of FragmentRows rows each.
        TBlock Block;
        uint8_t* PixelBlock = nullptr;
        bool WrapsForeignMemory = false;
        // What keeps wrapped memory alive, when its wrapper gave one.
        std::shared_ptr<const void> MemoryOwner;
        std::vector<TBlock> Fragments;
        int32_t FragmentRows = 0;
        // Temporary file, mapped whole (the mapping goes before the file).
        std::unique_ptr<TCVFileBuffer> FileStore;
        qm::TFileMapping Mapping;
        // Wrapped class-library bitmap.
        TBitmap* VclBitmap = nullptr;
        std::unique_ptr<TBitmap> OwnedVclBitmap;
        bool WrapsForeignBitmap = false;
        std::vector<uint8_t*> VclRowTable;
    };

    // Storage (bitmap_storage.cpp).
    static int64_t DefaultMinFileSize();
    bool AllocateImage();
    bool AllocateMemory(int64_t Size);
    bool FragmentedAlloc();
    void FreeFragments();
    bool AllocateFile(int64_t Size);
    bool PlaceInTBitmap(bool CheckMemory);
    void SetGeometry(int32_t Width, int32_t Height, TCVPixelFormat Format);
    void SyncFromTBitmap();
    // Copies every row that both have, the smaller row length each, from Source (both already allocated).
    void CopyRowsFrom(TCVBitmap& Source);
    // Assign and AssignImage: the copy both make, with or without the source's alignment, Full and alpha channel;
    // false, with this bitmap as it was, when the copy cannot be had.
    bool CopyImageFrom(TCVBitmap& Source, bool WholeBitmap);
    // The copy of a wrapped caller's bitmap, which is reshaped in place.
    bool CopyImageIntoWrapped(TCVBitmap& Source, bool WholeBitmap);
    // Moves the pixels into a freshly allocated storage of the same picture, after a place or alignment change.
    std::unique_ptr<TCVBitmap> TakeStorage();
    // A bitmap without pixels and with this one's settings (place, alignment, allocator, file size), in which a
    // new picture is made apart before AdoptImage puts it in this one's place.
    std::unique_ptr<TCVBitmap> StagingBitmap() const;
    // Swaps Staged's picture and storage in for this bitmap's (Staged takes the old ones, and frees them when it
    // goes); KeepAlpha keeps this bitmap's alpha channel instead of taking Staged's. Cannot fail.
    void AdoptImage(TCVBitmap& Staged, bool KeepAlpha) noexcept;
    // The same picture in a new place or row alignment, all or nothing.
    void Restage(TCVLocation Location, int32_t Alignment);
    // Whether this bitmap wraps a class-library bitmap it does not own, which must be reshaped in place.
    bool WrapsCallersBitmap() const { return FLocation == cvTBitmap && FImage.WrapsForeignBitmap; }
    // ConvertToPixelFormat in the wrapped place (pixel_convert.cpp).
    bool ConvertWrappedPixelFormat(TCVPixelFormat PixelFormat);
    void ResizeDimension(int32_t Width, int32_t Height, bool OtherDimensionSet);
    // The picture and its alpha channel placed at (X, Y) of new ones of Width x Height made apart, Fill and
    // AlphaFill (zero bytes when there is none) round them, swapped in whole; false, with nothing changed, when
    // they cannot be had.
    bool PlaceInNewSize(int32_t Width, int32_t Height, int32_t X, int32_t Y, std::optional<double> Fill,
                        std::optional<double> AlphaFill);
    // What PlaceInNewSize swaps in; nil when it cannot be had.
    std::unique_ptr<TCVBitmap> InNewSize(int32_t Width, int32_t Height, int32_t X, int32_t Y,
                                         std::optional<double> Fill, std::optional<double> AlphaFill);
    // Address of pixel X of row Y, Bytes bytes per pixel (pixels.cpp).
    uint8_t* PixelAt(int32_t X, int32_t Y, int32_t Bytes);

    TImage FImage;
    TCVLocation FLocation = cvFile;
    bool FServesAsAlpha = false;
    static constexpr int64_t kMinFileSizePending = INT64_MIN;
    int64_t FMinFileSize = kMinFileSizePending;
    TCVDitherMethod FDitherMethod = cvThreshold;
    int32_t FPaletteColors = 256;
    double FRenderBlack = 0;
    double FRenderWhite = 0;
    std::array<int32_t, 4> FChannelOffset{};
    bool FChannelOffsetActive = false;
    int32_t FRenderContrast = 0;
    int32_t FBitAlignment = 32;
    TCVMemoryAllocator FAllocator = cvmaAuto;
    bool FReallocPending = true;
    int32_t FUndoLayer = 0;
    int32_t FCanvasCurrentAlpha = -1;
    bool FSyncing = false; // inside UpdateFromTBitmap, whose palette copy reads this bitmap again
};
