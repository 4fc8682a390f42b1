// TCVBitmap format conversion and copies to and from other bitmaps. The conversion matrix here is partial:
// every format to cv24RGB, and cv24RGB and cv16g to cv8g; other pairs leave the picture unchanged for now.
#include "core/bitmap.h"

#include "core/palette.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Bytes per pixel of the formats whose rectangles copy byte for byte; 0 for cv1g and cvnull.
int32_t PixelBytes(TCVPixelFormat format)
{
    const int32_t bits = qm::BitCountOf(format);
    return bits >= 8 ? bits / 8 : 0;
}

bool Bit(const uint8_t* row, int64_t x)
{
    // The leftmost pixel is the most significant bit: x 10 is in byte 1, shifted right by 5.
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
}

void PutBit(uint8_t* row, int64_t x, bool value)
{
    // The mask selects the same position that Bit reads: x 10 gives 0x20 in byte 1.
    const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
    uint8_t& b = row[x >> 3];
    b = static_cast<uint8_t>(value ? (b | bit) : (b & ~bit));
}

// Count bits from bit SrcX of one row to bit DstX of another; the bits around them stay.
void CopyBitRun(const uint8_t* src, int64_t srcX, uint8_t* dst, int64_t dstX, int64_t count)
{
    // Going bit by bit lets the two runs start at different positions within their bytes.
    for (int64_t i = 0; i < count; ++i)
        PutBit(dst, dstX + i, Bit(src, srcX + i));
}

bool ConvertsDirectly(TCVPixelFormat from, TCVPixelFormat to)
{
    // CopyAndConvertFormat relies on this list: its last branch takes whatever pair is left to be
    // cv24RGB to cv8g. A new pair here needs its own branch there.
    return from != cvnull && (to == cv24RGB || (to == cv8g && (from == cv24RGB || from == cv16g)));
}

} // namespace

// Clips the rectangle to both bitmaps, then copies row by row. Only equal formats and cv1g to
// cv24RGB are copied.
void TCVBitmap::CopyRectTo(TCVBitmap& Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t Width,
                           int32_t Height)
{
    if (IsEmpty() || Dest.IsEmpty())
        return;
    const int64_t ownWidth = FImage.Width;
    const int64_t ownHeight = FImage.Height;
    const int64_t destWidth = Dest.FImage.Width;
    const int64_t destHeight = Dest.FImage.Height;
    const int64_t x0 = std::clamp<int64_t>(DstX, 0, destWidth - 1);
    const int64_t y0 = std::clamp<int64_t>(DstY, 0, destHeight - 1);
    // A negative destination start cuts off the rectangle's left part, so the source start moves
    // right and the width shrinks by the same amount. SrcX 10, DstX -3 and Width 8 give x0 0, sx
    // 13 and w 5. Rows work the same way.
    const int64_t sx = std::clamp<int64_t>(int64_t{SrcX} - std::min(DstX, 0), 0, ownWidth - 1);
    const int64_t sy = std::clamp<int64_t>(int64_t{SrcY} - std::min(DstY, 0), 0, ownHeight - 1);
    int64_t w = int64_t{Width} + std::min(DstX, 0);
    int64_t h = int64_t{Height} + std::min(DstY, 0);
    // The size is cut to what remains in the source and then in the destination: with a source 20
    // wide and sx 13, a w of 10 becomes 7.
    if (ownWidth < w + sx)
        w = ownWidth - sx;
    if (ownHeight < h + sy)
        h = ownHeight - sy;
    if (destWidth < x0 + w)
        w = destWidth - x0;
    if (destHeight < y0 + h)
        h = destHeight - y0;
    // A width or height that was not positive, or a rectangle wholly left of or above the
    // destination, ends here.
    if (w <= 0 || h <= 0)
        return;

    const TCVPixelFormat from = FImage.PixelFormat;
    const TCVPixelFormat to = Dest.FImage.PixelFormat;
    const int32_t bytes = PixelBytes(from);
    for (int64_t i = 0; i < h; ++i) {
        const uint8_t* src = GetScanLine(static_cast<int32_t>(sy + i));
        uint8_t* dst = Dest.GetScanLine(static_cast<int32_t>(y0 + i));
        if (from == cv1g && to == cv1g) {
            CopyBitRun(src, sx, dst, x0, w);
        } else if (from == cv1g && to == cv24RGB) {
            for (int64_t x = 0; x < w; ++x)
                std::memset(dst + (x0 + x) * 3, Bit(src, sx + x) ? 255 : 0, 3);
        } else if (from == to && bytes > 0) {
            // memmove allows the two ranges to overlap within a row when Dest is this same bitmap.
            // For cv8p the copied bytes are palette indices, and Dest's palette is not adjusted to
            // them.
            std::memmove(dst + x0 * bytes, src + sx * bytes, static_cast<size_t>(w * bytes));
        } else {
            // The formats are the same for each row, so an unsupported pair leaves on the first
            // row, before anything is written.
            return;
        }
    }
}

// Fills this bitmap's already allocated pixels from Source, which must have the same size. The
// alpha channel is moved, not copied, so Source gives it up, and this happens even when no pixels
// are converted.
void TCVBitmap::CopyAndConvertFormat(TCVBitmap& Source)
{
    if (FLocation == cvTBitmap || GetWidth() != Source.GetWidth() || GetHeight() != Source.GetHeight())
        return;
    const TCVPixelFormat from = Source.GetPixelFormat();
    const TCVPixelFormat to = FImage.PixelFormat;
    if (from != to && ConvertsDirectly(from, to)) {
        for (int32_t y = 0; y < FImage.Height; ++y) {
            uint8_t* dst = GetScanLine(y);
            for (int32_t x = 0; x < FImage.Width; ++x) {
                if (to == cv24RGB) {
                    // GetPixels delivers a colour whatever the source format, so conversion to
                    // cv24RGB needs no case per format.
                    const TRGB c = Source.GetPixels(x, y);
                    std::memcpy(dst + 3 * x, &c, 3);
                } else if (from == cv16g) {
                    // Keeps the high byte of the 16-bit grey: 65535 becomes 255, 256 becomes 1 and
                    // 255 becomes 0.
                    dst[x] = static_cast<uint8_t>(Source.GetPixels_cv16g(x, y) >> 8);
                } else {
                    dst[x] = static_cast<uint8_t>(qm::LibraryGrey(Source.GetPixels_cv24RGB(x, y)));
                }
            }
        }
    }
    FImage.AlphaChannel = std::move(Source.FImage.AlphaChannel);
    if (FImage.AlphaChannel)
        FImage.AlphaChannel->FServesAsAlpha = true;
}

// Outside cvTBitmap the picture is set aside, new storage is allocated and the pixels are
// converted across. For cvTBitmap the wrapped bitmap is changed in place, or replaced through a
// grey copy in memory.
void TCVBitmap::ConvertToPixelFormat(TCVPixelFormat PixelFormat)
{
    if (FLocation != cvTBitmap) {
        const TCVPixelFormat from = FImage.PixelFormat;
        if (from != cvnull && !ConvertsDirectly(from, PixelFormat))
            return; // a pair the partial matrix does not convert leaves the picture as it is
        // The old pixels must outlive the allocation, because CopyAndConvertFormat reads them
        // while writing the new ones. They are released when old leaves scope.
        const std::unique_ptr<TCVBitmap> old = TakeStorage();
        if (!Allocate(old->FImage.Width, old->FImage.Height, PixelFormat))
            return; // no room for the converted picture: it ends empty and nothing is converted
        if (old->FImage.PixelFormat != cvnull)
            CopyAndConvertFormat(*old);
        return;
    }
    if (FImage.VclBitmap == nullptr) {
        // OwnedVclBitmap holds the ownership, while the code works through the plain VclBitmap
        // pointer, so both are set together.
        FImage.OwnedVclBitmap = std::make_unique<TBitmap>();
        FImage.VclBitmap = FImage.OwnedVclBitmap.get();
    }
    TBitmap& bitmap = *FImage.VclBitmap;
    try {
        if (bitmap.GetWidth() > 0 && bitmap.GetHeight() > 0) {
            if (bitmap.GetPixelFormat() == pf1bit && PixelFormat == cv24RGB) {
                bitmap.SetPixelFormat(pf24bit); // black and white become their 24-bit colours
            } else if (bitmap.GetPixelFormat() == pf24bit && PixelFormat == cv8g) {
                // The grey conversion is done on a copy held in memory. Its location must be set
                // before the conversion call, so that the nested call takes the storage path above
                // instead of coming back to this branch.
                TCVBitmap grey;
                grey.SetLocation(cvMemory);
                grey.AssignImage(*this);
                grey.ConvertToPixelFormat(cv8g);
                AssignImage(grey);
            }
        } else if (PixelFormat == cv1g || PixelFormat == cv24RGB) {
            bitmap.SetPixelFormat(PixelFormat == cv1g ? pf1bit : pf24bit);
        }
    } catch (const std::exception&) {
        // The wrapped bitmap keeps its format; the next resynchronisation reports it.
    }
    // Reached after a caught exception too. The scan lines are rebuilt last because a format
    // change can give the wrapped bitmap new rows.
    SetGeometry(FImage.Width, FImage.Height, PixelFormat);
    BuildBitmapScanlines();
}

void TCVBitmap::CopyFromTBitmap(TBitmap& Bitmap)
{
    if (FLocation == cvTBitmap) {
        // This changes the caller's bitmap itself, not a copy: an 8-bit one, for example, is
        // 24-bit afterwards.
        if (Bitmap.GetPixelFormat() != pf1bit && Bitmap.GetPixelFormat() != pf24bit &&
            Bitmap.GetPixelFormat() != pf32bit)
            Bitmap.SetPixelFormat(pf24bit);
        if (FImage.VclBitmap == nullptr) {
            FImage.OwnedVclBitmap = std::make_unique<TBitmap>();
            FImage.VclBitmap = FImage.OwnedVclBitmap.get();
        }
        TBitmap& own = *FImage.VclBitmap;
        // When the caller passes the wrapped bitmap itself, resizing it to 1 x 1 would destroy the
        // very picture to be read, so only the geometry is refreshed.
        if (&own != &Bitmap) {
            // Shrinking first leaves the format change a single pixel to deal with instead of the
            // whole former picture.
            own.SetSize(1, 1);
            own.SetPixelFormat(Bitmap.GetPixelFormat());
            own.SetSize(Bitmap.GetWidth(), Bitmap.GetHeight());
            TRGBQuad table[256];
            // The inner call fills table and returns the number of entries; it finishes before
            // SetColorTable starts, so the colours are there to read.
            own.SetColorTable(0, Bitmap.GetColorTable(0, 256, table), table);
            // Width and format now agree, so both rows have the same length. Fetching each row
            // through ScanLine keeps the copy independent of the order of rows in memory.
            for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
                std::memcpy(own.ScanLine(y), Bitmap.ScanLine(y),
                            static_cast<size_t>(CVBitmapRowLen(Bitmap.GetWidth(), TBitmapStorageBits(Bitmap.GetPixelFormat()), 32)));
        }
        const TCVPixelFormat format = own.GetPixelFormat() == pf1bit ? cv1g : own.GetPixelFormat() == pf32bit ? cv32RGB : cv24RGB;
        SetGeometry(own.GetWidth(), own.GetHeight(), format);
        BuildBitmapScanlines();
        return;
    }
    // Memory and file: the formats whose rows copy as they are.
    TCVPixelFormat format = cvnull;
    // Unlike the branch above, this one does not convert the caller's bitmap. An unsupported
    // format returns before Allocate, so the present picture stays.
    switch (Bitmap.GetPixelFormat()) {
    case pf1bit:
        format = cv1g;
        break;
    case pf8bit:
        format = cv8p;
        break;
    case pf24bit:
        format = cv24RGB;
        break;
    case pf32bit:
        format = cv32RGB;
        break;
    default:
        return; // 4, 15 and 16 bits are not read yet; device and custom formats hold nothing to read
    }
    if (!Allocate(Bitmap.GetWidth(), Bitmap.GetHeight(), format))
        return;
    // The two row lengths may be padded differently, and the smaller keeps the copy inside both
    // rows. A 24-bit row of 3 pixels has 9 bytes of colour but takes 12 in the class-library
    // bitmap.
    const auto bytes = static_cast<size_t>(
        std::min(FImage.RowLen, CVBitmapRowLen(Bitmap.GetWidth(), TBitmapStorageBits(Bitmap.GetPixelFormat()), 32)));
    for (int32_t y = 0; y < FImage.Height; ++y)
        std::memcpy(GetScanLine(y), Bitmap.ScanLine(y), bytes);
    // The copied rows hold only indices, so the colours they refer to must be brought over
    // separately.
    if (format == cv8p)
        CVCopyTBitmapPaletteToTCVBitmap(Bitmap, *this);
    FImage.Full = false;
}
