// TLuaImage: addressing a 24-bit picture for scripts, its colour conversions and its effects.
#include "script/lua_image.h"

#include "core/colour/hsv.h"

#include <cstdlib>

// Maps a script's bottom-up coordinates onto the memory of a bitmap. DeriveAddresses fills the
// view, from which PixelAddress and the scan cursor take their addresses; the HSV methods convert
// through a TRGB at such an address and give false for a null one. An effect runs on FProc while
// that is attached to the bitmap, then AfterEffect derives the view again, and the view of a
// sibling over the same bitmap. What stands in a script's way is kept in FFault, which
// LuaImageFaultText puts into words.
const char* LuaImageFaultText(TLuaImageFault Fault)
{
    switch (Fault) {
    case TLuaImageFault::None:
        return "can be used";
    case TLuaImageFault::NotRGB24:
        return "is not a cv24RGB picture";
    case TLuaImageFault::Scattered:
        return "does not hold its rows in one block at a fixed stride";
    }
    return "";
}

TLuaImage::TLuaImage(TCVBitmap& Bitmap) : FBitmap(Bitmap), FProc(MakeComponent<TCorvaneProc>(nullptr))
{
    // The addresses come first: ResetScan takes Origin and the size from the view filled here.
    DeriveAddresses();
    ResetScan();
}

void TLuaImage::ShareBitmapWith(TLuaImage& Other)
{
    if (&Other == this || &Other.FBitmap != &FBitmap)
        return;
    // Plain pointers that nothing here clears, so each picture must still exist whenever an effect
    // runs through the other.
    FSibling = &Other;
    Other.FSibling = this;
}

void TLuaImage::DeriveAddresses()
{
    TLuaImageView& v = FView;
    // Cleared up front so that each early return leaves size 0, for which PixelAddress finds no
    // valid point. ScanX and ScanY are kept: the cursor holds its place across an effect.
    v.Origin = nullptr;
    v.Stride = 0;
    FRowGap = 0;
    v.Width = 0;
    v.Height = 0;
    v.ScanPos = nullptr;
    FFault = TLuaImageFault::None;
    if (FBitmap.GetPixelFormat() != cv24RGB) {
        FFault = TLuaImageFault::NotRGB24;
        return;
    }
    if (FBitmap.IsEmpty())
        return;
    const int32_t width = FBitmap.GetWidth();
    const int32_t height = FBitmap.GetHeight();
    // Script rows count upward from the bottom row, bitmap rows downward from the top: the step from one
    // script row to the next is the step back from one bitmap row to the one before it.
    int64_t stride = FBitmap.GetRowLen();
    if (height > 1) {
        const std::optional<int64_t> rowStride = FBitmap.GetRowStride();
        if (!rowStride) {
            FFault = TLuaImageFault::Scattered;
            return;
        }
        stride = -*rowStride;
    }
    const int64_t pixelBytes = 3 * int64_t{width};
    // Rows nearer to each other than their pixel bytes would overlap. Width 5 needs 15 bytes, so a
    // stride of 16 or -16 passes and leaves a gap of 1.
    if (std::llabs(stride) < pixelBytes) {
        FFault = TLuaImageFault::Scattered;
        return;
    }
    v.Origin = FBitmap.GetScanLine(height - 1);
    v.Stride = stride;
    FRowGap = std::llabs(stride) - pixelBytes;
    v.Width = width;
    v.Height = height;
    // A cursor that has finished has ScanY at the height, so its address stays null.
    if (v.ScanY < v.Height && v.ScanX < v.Width)
        v.ScanPos = v.Origin + v.ScanY * v.Stride + 3 * int64_t{v.ScanX};
}

void TLuaImage::ResetScan()
{
    FView.ScanX = 0;
    FView.ScanY = 0;
    FView.ScanPos = FView.Width > 0 && FView.Height > 0 ? FView.Origin : nullptr;
}

bool TLuaImage::ReadHSV(const uint8_t* At, int32_t& Hue, int32_t& Saturation, int32_t& Value)
{
    TRGB pixel;
    if (!ReadBGR(At, pixel))
        return false;
    RGB2HSV(pixel, Hue, Saturation, Value);
    return true;
}

bool TLuaImage::WriteHSV(uint8_t* At, int32_t Hue, int32_t Saturation, int32_t Value)
{
    // WriteBGR refuses null as well; testing here spares the conversion.
    if (At == nullptr)
        return false;
    TRGB pixel{};
    HSV2RGB(pixel, Hue, Saturation, Value);
    return WriteBGR(At, pixel);
}

bool TLuaImage::GetImageHSV(int32_t X, int32_t Y, int32_t& Hue, int32_t& Saturation, int32_t& Value) const
{
    return ReadHSV(PixelAddress(X, Y), Hue, Saturation, Value);
}

bool TLuaImage::SetImageHSV(int32_t X, int32_t Y, int32_t Hue, int32_t Saturation, int32_t Value)
{
    return WriteHSV(PixelAddress(X, Y), Hue, Saturation, Value);
}

bool TLuaImage::GetScanHSV(int32_t& Hue, int32_t& Saturation, int32_t& Value) const
{
    return ReadHSV(FView.ScanPos, Hue, Saturation, Value);
}

bool TLuaImage::SetScanHSV(int32_t Hue, int32_t Saturation, int32_t Value)
{
    return WriteHSV(FView.ScanPos, Hue, Saturation, Value);
}

TLuaImageFault TLuaImage::AfterEffect()
{
    DeriveAddresses();
    if (FSibling != nullptr)
        FSibling->DeriveAddresses();
    return FFault;
}

template <typename Effect>
TLuaImageFault TLuaImage::RunEffect(Effect&& effect)
{
    struct Attachment
    {
        TCorvaneProc& Proc;
        // Detaches on an exception too; otherwise only after AfterEffect has produced the return
        // value.
        ~Attachment() { Proc.SetAttachedCVBitmap(nullptr); }
    } attached{*FProc};
    FProc->SetAttachedCVBitmap(&FBitmap);
    effect(*FProc);
    return AfterEffect();
}

TLuaImageFault TLuaImage::AdjustTint(int32_t Amount)
{
    return RunEffect([&](TCorvaneProc& proc) { proc.AdjustTint(Amount); });
}

TLuaImageFault TLuaImage::BumpMap(int32_t A1, int32_t A2, int32_t A3, int32_t A4, int32_t A5, TRGB Color)
{
    return RunEffect([&](TCorvaneProc& proc) { proc.BumpMapping(A1, A2, A3, A4, A5, Color); });
}

TLuaImageFault TLuaImage::Lens(int32_t A1, int32_t A2, int32_t A3, int32_t A4, double R)
{
    return RunEffect([&](TCorvaneProc& proc) { proc.Lens(A1, A2, A3, A4, R); });
}

TLuaImageFault TLuaImage::ShiftChannel(int32_t A1, int32_t A2, int32_t A3, int32_t A4)
{
    return RunEffect([&](TCorvaneProc& proc) { proc.ShiftChannel(A1, A2, A3, A4); });
}
