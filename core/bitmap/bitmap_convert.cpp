// TCVBitmap copies to and from other holders of pixels: rectangles of another TCVBitmap and of its alpha
// channel, class-library bitmaps of every depth, and packed DIBs.
#include "core/bitmap/bitmap.h"

#include "core/base/pixel_bytes.h"
#include "core/base/pixel_values.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap_copies.h"
#include "core/bitmap/palette.h"
#include "platform/base/exceptions.h"

#include <algorithm>
#include <cstring>

namespace {

// The rectangle CopyRectTo moves: w x h pixels from (sx, sy) of the source to (x0, y0) of the destination.
struct TRectCopy
{
    // The fields are 64-bit so that sums of 32-bit caller arguments, such as r.w + r.sx, cannot
    // overflow.
    int64_t sx = 0;
    int64_t sy = 0;
    int64_t x0 = 0;
    int64_t y0 = 0;
    // A width or height of zero or less means that nothing is left to copy; a DstX of -12 with a
    // Width of 10 gives w = -2.
    int64_t w = 0;
    int64_t h = 0;
};

// Clips a copy to both bitmaps: a negative destination corner moves the source corner and shortens the copy,
// then the copy is cut at the far edges of the source and of the destination. Both bitmaps have pixels.
TRectCopy ClipRectCopy(int64_t ownWidth, int64_t ownHeight, int64_t destWidth, int64_t destHeight, int32_t SrcX,
                       int32_t SrcY, int32_t DstX, int32_t DstY, int32_t Width, int32_t Height)
{
    TRectCopy r;
    // std::clamp needs its upper bound to be no lower than its lower one, so each size must be at
    // least 1. Both callers rule out empty bitmaps before they come here.
    r.x0 = std::clamp<int64_t>(DstX, 0, destWidth - 1);
    r.y0 = std::clamp<int64_t>(DstY, 0, destHeight - 1);
    // With SrcX 5, DstX -3 and Width 10 in bitmaps 100 wide, x0 becomes 0, sx becomes 8 and w
    // becomes 7, so source columns 8 to 14 land on destination columns 0 to 6.
    r.sx = std::clamp<int64_t>(int64_t{SrcX} - std::min(DstX, 0), 0, ownWidth - 1);
    r.sy = std::clamp<int64_t>(int64_t{SrcY} - std::min(DstY, 0), 0, ownHeight - 1);
    r.w = int64_t{Width} + std::min(DstX, 0);
    r.h = int64_t{Height} + std::min(DstY, 0);
    if (ownWidth < r.w + r.sx)
        r.w = ownWidth - r.sx;
    if (ownHeight < r.h + r.sy)
        r.h = ownHeight - r.sy;
    // The destination cut works on the width the source cut left, so the smaller limit wins. With
    // destWidth 10, x0 8 and w 7, w becomes 2.
    if (destWidth < r.x0 + r.w)
        r.w = destWidth - r.x0;
    if (destHeight < r.y0 + r.h)
        r.h = destHeight - r.y0;
    return r;
}

int64_t TBitmapRowLen(const TBitmap& bitmap)
{
    return CVBitmapRowLen(bitmap.GetWidth(), TBitmapStorageBits(bitmap.GetPixelFormat()), 32);
}

// A 1-bit class-library bitmap is monochrome when its colours are black (entry 0) and white (entry 1).
bool IsMonochrome(const TBitmap& bitmap)
{
    TRGBQuad table[2];
    // A table with fewer than two entries gives no colours to compare, so the bitmap counts as
    // monochrome.
    if (bitmap.GetColorTable(0, 2, table) < 2)
        return true;
    // The order matters: a table with white at entry 0 and black at entry 1 fails the test, and
    // the bitmap is then read as cv8p with its own two colours.
    return table[0] == TRGBQuad{0, 0, 0, 0} && table[1] == TRGBQuad{255, 255, 255, 0};
}

// The first Count entries of a class-library colour table become palette entries; the rest stay.
void CopyColourTable(const TBitmap& bitmap, TCVBitmap& target, uint32_t count)
{
    TRGBQuad table[256];
    // The count is held to 256 because that is the size of the local table. Only entries actually
    // read are written to the target.
    const uint32_t read = bitmap.GetColorTable(0, std::min<uint32_t>(count, 256), table);
    for (uint32_t i = 0; i < read; ++i)
        target.SetPalette(static_cast<int32_t>(i), TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed});
}

// The pixel format a class-library bitmap is read into (memory and file places); cvnull when it is not read.
TCVPixelFormat FormatReadFrom(const TBitmap& bitmap)
{
    // Depths without a direct counterpart are widened: 4-bit pixels and coloured 1-bit pixels
    // become byte indices with a palette, and 15-bit and 16-bit pixels become 24-bit.
    // CopyFromTBitmap unpacks rows according to this choice, so the two switches must be changed
    // together.
    switch (bitmap.GetPixelFormat()) {
    case pf1bit:
        return IsMonochrome(bitmap) ? cv1g : cv8p;
    case pf4bit:
    case pf8bit:
        return cv8p;
    case pf15bit:
    case pf16bit:
    case pf24bit:
        return cv24RGB;
    case pf32bit:
        return cv32RGB;
    default:
        return cvnull;
    }
}

} // namespace

// Pixels are copied only between equal formats, or from cv1g to cv24RGB; any other pair returns
// without touching Dest. Between two cv8p bitmaps only the indices move, and the palette of Dest
// stays as it is.
void TCVBitmap::CopyRectTo(TCVBitmap& Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t Width,
                           int32_t Height)
{
    if (IsEmpty() || Dest.IsEmpty())
        return;
    const TRectCopy r = ClipRectCopy(FImage.Width, FImage.Height, Dest.FImage.Width, Dest.FImage.Height, SrcX, SrcY,
                                     DstX, DstY, Width, Height);
    if (r.w <= 0 || r.h <= 0)
        return;
    const TCVPixelFormat from = FImage.PixelFormat;
    const TCVPixelFormat to = Dest.FImage.PixelFormat;
    // This is used only in the last branch below, where both formats are equal and not cv1g; 1-bit
    // pixels have no whole-byte size and are addressed by bit.
    const int32_t bytes = qm::BitCountOf(from) / 8;
    if (!(from == to || (from == cv1g && to == cv24RGB)))
        return;
    for (int64_t i = 0; i < r.h; ++i) {
        const uint8_t* src = GetScanLine(static_cast<int32_t>(r.sy + i));
        uint8_t* dst = Dest.GetScanLine(static_cast<int32_t>(r.y0 + i));
        if (from == cv1g && to == cv1g) {
            _CopyBits(dst, src, static_cast<int32_t>(r.x0), static_cast<int32_t>(r.sx), static_cast<int32_t>(r.w),
                      static_cast<int32_t>(FImage.RowLen));
        } else if (from == cv1g) {
            // A set bit becomes 255 in all three channels and a clear bit becomes 0, so channel
            // order does not matter.
            for (int64_t x = 0; x < r.w; ++x)
                std::memset(dst + (r.x0 + x) * 3, qm::GetBit(src, r.sx + x) ? 255 : 0, 3);
        } else {
            // Dest may be this same bitmap, and then the source and target spans of one row can
            // overlap, which memmove allows and memcpy does not.
            std::memmove(dst + r.x0 * bytes, src + r.sx * bytes, static_cast<size_t>(r.w * bytes));
        }
    }
}

// Combines the two alpha channels by keeping the larger value of each pair, so 100 merged onto 180
// leaves 180. It does nothing unless both bitmaps have a non-empty cv8g alpha channel. Colour
// pixels are not touched, and the rectangle is clipped to the alpha channels' own sizes.
void TCVBitmap::MergeAlphaRectTo(TCVBitmap& Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t Width,
                                 int32_t Height)
{
    TCVBitmap* own = GetAlphaChannel();
    TCVBitmap* other = Dest.GetAlphaChannel();
    if (own == nullptr || other == nullptr || own->GetPixelFormat() != cv8g || other->GetPixelFormat() != cv8g ||
        own->IsEmpty() || other->IsEmpty())
        return;
    const TRectCopy r = ClipRectCopy(own->GetWidth(), own->GetHeight(), other->GetWidth(), other->GetHeight(), SrcX,
                                     SrcY, DstX, DstY, Width, Height);
    // No separate test for an empty rectangle is needed, since a width or height of zero or less
    // makes the loops run no times.
    for (int64_t i = 0; i < r.h; ++i) {
        const uint8_t* src = own->GetScanLine(static_cast<int32_t>(r.sy + i)) + r.sx;
        uint8_t* dst = other->GetScanLine(static_cast<int32_t>(r.y0 + i)) + r.x0;
        for (int64_t x = 0; x < r.w; ++x)
            dst[x] = std::max(dst[x], src[x]);
    }
}

void TCVBitmap::CopyToTBitmap(TBitmap& Bitmap)
{
    // The target shrinks before its pixel format changes, so that change works on a single pixel;
    // the full size is set afterwards. For a format that throws or returns below, the target has
    // already been cut to 1 x 1.
    Bitmap.SetSize(1, 1);
    const TCVPixelFormat format = GetPixelFormat();
    TPixelFormat target = pf24bit;
    // Grey formats of 8, 16 and 32 bits all end up as 8-bit pixels, so the wider two lose
    // precision in the row loop below.
    switch (format) {
    case cv1g:
        target = pf1bit;
        break;
    case cv8p:
    case cv8g:
    case cv16g:
    case cv32f:
        target = pf8bit;
        break;
    case cv24RGB:
        break;
    case cv32RGB:
        target = pf32bit;
        break;
    case cvCMYK:
        throw Exception("CMYK to TBitmap not supported");
    case cv48RGB:
        throw Exception("RGB48 to TBitmap not supported");
    case cvCIELab:
        throw Exception("CIELab to TBitmap not supported");
    default:
        return; // no pixels to show
    }
    Bitmap.SetPixelFormat(target);
    Bitmap.SetSize(FImage.Width, FImage.Height);
    if (format == cv1g) {
        const TRGBQuad blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        Bitmap.SetColorTable(0, 2, blackWhite);
    } else if (format == cv8p) {
        TRGBQuad table[256];
        for (int32_t i = 0; i < 256; ++i) {
            const TRGB c = GetPalette(i);
            table[i] = {c.b, c.g, c.r, 0};
        }
        Bitmap.SetColorTable(0, 256, table);
    } else if (target == pf8bit) {
        // An 8-bit TBitmap shows its pixels through a colour table, so the grey formats need a
        // grey one for a byte to appear as its brightness.
        CVSetGrayPalette(Bitmap);
    }
    if (IsEmpty())
        return;
    const int32_t width = FImage.Width;
    // The two row lengths can differ, so the straight copy takes the shorter one and runs past
    // neither row.
    const auto bytes = static_cast<size_t>(std::min(FImage.RowLen, TBitmapRowLen(Bitmap)));
    for (int32_t y = 0; y < FImage.Height; ++y) {
        const uint8_t* src = GetScanLine(y);
        uint8_t* dst = Bitmap.ScanLine(y);
        if (format == cv16g) {
            // The high byte is kept, which maps 0 to 65535 onto 0 to 255; 0x1234 becomes 0x12.
            for (int32_t x = 0; x < width; ++x)
                dst[x] = static_cast<uint8_t>(qm::LoadAs<uint16_t>(src + 2 * x) >> 8);
        } else if (format == cv32f) {
            // Samples are scaled so that 1.0 corresponds to 255.
            for (int32_t x = 0; x < width; ++x)
                dst[x] = qm::TruncLow8(qm::LoadAs<float>(src + 4 * static_cast<int64_t>(x)) * 255.0);
        } else {
            std::memcpy(dst, src, bytes);
        }
    }
}

// Works in one of two ways. When the pixels live in a TBitmap, the source is copied into that
// TBitmap and the geometry is taken from it; otherwise storage is allocated in the format
// FormatReadFrom picks, and the rows are unpacked into it.
void TCVBitmap::CopyFromTBitmap(TBitmap& Bitmap)
{
    if (FLocation == cvTBitmap) {
        // VclBitmap is the pointer used for access, while OwnedVclBitmap holds ownership only of a
        // bitmap created here. A VclBitmap that is already set is reused.
        if (FImage.VclBitmap == nullptr) {
            FImage.OwnedVclBitmap = std::make_unique<TBitmap>();
            FImage.VclBitmap = FImage.OwnedVclBitmap.get();
        }
        const TPixelFormat depth = Bitmap.GetPixelFormat();
        // This path keeps only 1, 24 and 32 bits. Any other depth is converted in the caller's
        // bitmap itself, so its pixel format is different after the call.
        if (depth != pf1bit && depth != pf24bit && depth != pf32bit)
            Bitmap.SetPixelFormat(pf24bit);
        TBitmap& own = *FImage.VclBitmap;
        // The caller may pass the very bitmap that holds these pixels, and then there is nothing
        // to copy.
        if (&own != &Bitmap)
            CVCopyBitmap(Bitmap, own);
        const TPixelFormat copied = own.GetPixelFormat();
        const TCVPixelFormat format = copied == pf1bit ? cv1g : copied == pf32bit ? cv32RGB : cv24RGB;
        // Size and format are read from the held bitmap after the copy, and the scan lines are
        // built only once they are set.
        SetGeometry(own.GetWidth(), own.GetHeight(), format);
        BuildBitmapScanlines();
        return;
    }
    const TCVPixelFormat format = FormatReadFrom(Bitmap);
    // An unreadable depth stops before Allocate, so the present picture is kept.
    if (format == cvnull || !Allocate(Bitmap.GetWidth(), Bitmap.GetHeight(), format))
        return;
    const TPixelFormat depth = Bitmap.GetPixelFormat();
    // A coloured 1-bit bitmap brings 2 palette entries and a 4-bit one brings 16. A monochrome one
    // becomes cv1g and needs none.
    if (depth == pf1bit && format == cv8p)
        CopyColourTable(Bitmap, *this, 2);
    else if (depth == pf4bit)
        CopyColourTable(Bitmap, *this, 16);
    else if (depth == pf8bit)
        CVCopyTBitmapPaletteToTCVBitmap(Bitmap, *this);
    const int32_t width = FImage.Width;
    const auto bytes = static_cast<size_t>(std::min(FImage.RowLen, TBitmapRowLen(Bitmap)));
    for (int32_t y = 0; y < FImage.Height; ++y) {
        const uint8_t* src = Bitmap.ScanLine(y);
        uint8_t* dst = GetScanLine(y);
        auto* rgb = reinterpret_cast<TRGB*>(dst);
        switch (depth) {
        case pf1bit:
            if (format == cv8p) {
                // Each bit is spread to a whole byte, 0 or 1, which indexes the two palette
                // entries copied above.
                for (int32_t x = 0; x < width; ++x)
                    dst[x] = qm::GetBit(src, x) ? 1 : 0;
                break;
            }
            std::memcpy(dst, src, bytes);
            break;
        case pf4bit:
            for (int32_t x = 0; x < width; ++x) {
                // Two pixels share a byte, with the left one in the high half: 0x5A gives index 5
                // at even x and 10 at odd x.
                const uint8_t pair = src[x / 2];
                dst[x] = x % 2 == 0 ? static_cast<uint8_t>(pair >> 4) : static_cast<uint8_t>(pair & 15);
            }
            break;
        case pf15bit:
        case pf16bit:
            // Each channel keeps its high bits, as the class library decodes them.
            for (int32_t x = 0; x < width; ++x) {
                const TRGBQuad q = qm::DecodeTBitmapPixel(src, x, depth, nullptr);
                rgb[x] = TRGB{q.rgbBlue, q.rgbGreen, q.rgbRed};
            }
            break;
        // Only 8, 24 and 32 bits reach this case, because FormatReadFrom has turned away the other
        // depths; their rows are copied byte for byte.
        default:
            std::memcpy(dst, src, bytes);
            break;
        }
    }
    FImage.Full = false;
}

void TCVBitmap::CopyFromDIB(const qm::TDIBBlock& Dib)
{
    _CopyDIB2BitmapEx(Dib.Bytes(), *this);
}

void TCVBitmap::CopyFromDIB(std::span<const uint8_t> Header, std::span<const uint8_t> Bits)
{
    // With no separate Bits, Header is passed alone, just as the overload above passes a whole
    // block, so it must then hold the pixels too.
    if (Bits.empty())
        _CopyDIB2BitmapEx(Header, *this);
    else
        _CopyDIB2BitmapEx(Header, *this, Bits);
}

qm::TDIBBlock TCVBitmap::CreateDIB()
{
    return CreateDIB(0, 0, 0, 0);
}

qm::TDIBBlock TCVBitmap::CreateDIB(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    // The resolution comes from the global defaults as they stand at the time of the call, not
    // from the bitmap.
    return _CopyBitmaptoDIBEx(*this, X1, Y1, X2, Y2, gDefaultDPIX, gDefaultDPIY);
}
