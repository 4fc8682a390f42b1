// TCVBitmap and the selection mask: images made from masks and masks from images, copies through a mask, and
// the exchange between the fourth byte of cv32RGB pixels and the alpha channel.
#include "core/bitmap/bitmap.h"

#include "core/bitmap/mask.h"

#include <algorithm>
#include <cstring>

namespace {

// Row by row, the shorter of the two row lengths; both are top-row-first.
template <typename Dest, typename Source>
void CopyMaskRows(Dest& dest, Source& source, int32_t height, int64_t bytes)
{
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(dest.GetScanLine(y), source.GetScanLine(y), static_cast<size_t>(bytes));
}

} // namespace

void TCVBitmap::CopyFromTCVMask(TCVMask* Mask)
{
    if (Mask == nullptr) {
        Fill(255);
        return;
    }
    const int32_t depth = Mask->GetBitsPerPixel();
    if ((depth != 1 && depth != 8) || Mask->GetBits() == nullptr)
        return;
    if (!Allocate(Mask->GetWidth(), Mask->GetHeight(), depth == 1 ? cv1g : cv8g))
        return;
    CopyMaskRows(*this, *Mask, FImage.Height, std::min(FImage.RowLen, Mask->GetRowLen()));
    FImage.Full = Mask->Full;
}

void TCVBitmap::CopyToTCVMask(TCVMask& Mask)
{
    const TCVPixelFormat format = GetPixelFormat();
    if ((format != cv1g && format != cv8g && format != cv24RGB) || IsEmpty())
        return;
    if (!Mask.AllocateBits(FImage.Width, FImage.Height, format == cv1g ? 1 : 8))
        return;
    if (format == cv24RGB) {
        // A colour picture gives its grey levels, as a grey picture gives its values.
        for (int32_t y = 0; y < FImage.Height; ++y) {
            const auto* src = reinterpret_cast<const TRGB*>(GetScanLine(y));
            uint8_t* dst = Mask.GetScanLine(y);
            for (int32_t x = 0; x < FImage.Width; ++x)
                dst[x] = static_cast<uint8_t>(std::clamp(qm::LibraryGrey(src[x]), 0, 255));
        }
    } else {
        CopyMaskRows(Mask, *this, FImage.Height, std::min(FImage.RowLen, Mask.GetRowLen()));
    }
    // The box must hold every selected pixel, or the mask's users would skip them.
    Mask.SyncRect();
    Mask.Full = FImage.Full;
}

void TCVBitmap::CopyWithMask1(TCVBitmap& Dest, TCVMask& Mask)
{
    if (Mask.IsEmpty() || &Dest == this)
        return;
    if (!Dest.Allocate(Mask.X2 - Mask.X1 + 1, Mask.Y2 - Mask.Y1 + 1, GetPixelFormat()))
        return;
    CopyPaletteTo(&Dest);
    CopyRectTo(Dest, Mask.X1, Mask.Y1, 0, 0, Dest.GetWidth(), Dest.GetHeight());
    Mask.CopyCVBitmap(Dest, *this, true, false, true);
}

void TCVBitmap::CopyWithMask1(TCVBitmap& Dest, TCVMask& Mask, TColor Background)
{
    if (Mask.IsEmpty() || &Dest == this)
        return;
    if (!Dest.Allocate(Mask.X2 - Mask.X1 + 1, Mask.Y2 - Mask.Y1 + 1, GetPixelFormat()))
        return;
    CopyPaletteTo(&Dest);
    Dest.Fill(Background);
    Mask.CopyCVBitmap(Dest, *this, true, false, true);
}

void TCVBitmap::CopyWithMask2(TCVBitmap& Dest, TCVMask& Mask)
{
    if (Mask.IsEmpty() || &Dest == this)
        return;
    Mask.CopyCVBitmap(Dest, *this, false, true, false);
    if (!FImage.AlphaChannel)
        return;
    TCVBitmap* destAlpha = Dest.GetAlphaChannel();
    if (destAlpha == nullptr)
        return;
    Mask.CopyCVBitmap(*destAlpha, *FImage.AlphaChannel, false, true, false);
    destAlpha->SetFull(false);
}

void TCVBitmap::SynchronizeRGBA(bool ToAlpha)
{
    TCVBitmap* alpha = GetAlphaChannel();
    if (alpha == nullptr || IsEmpty())
        return;
    // The channel has this picture's size; cutting to both keeps every access inside should it not.
    const int32_t width = std::min(FImage.Width, alpha->GetWidth());
    const int32_t height = std::min(FImage.Height, alpha->GetHeight());
    if (FImage.BitCount < 32 || alpha->GetPixelFormat() != cv8g)
        return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* pixel = GetScanLine(y) + 3;
        uint8_t* a = alpha->GetScanLine(y);
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            if (ToAlpha)
                a[x] = *pixel;
            else
                *pixel = a[x];
        }
    }
    if (ToAlpha)
        alpha->SyncFull();
}
