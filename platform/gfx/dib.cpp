// Pixel surfaces of class-library bitmaps and packed DIBs, and the DIB section that owns its pixel memory.
#include "platform/gfx/dib.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// The number of colour-table entries a header declares for its depth; 0 for depths without a table.
uint32_t DeclaredColors(const TBitmapInfoHeader& h)
{
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8)
        return 0;
    // A zero biClrUsed means the full table, so 8 bits give 256. Larger claims are cut to it: 300
    // at 8 bits also gives 256, which keeps the later copy within the surface's 256 entries.
    const uint32_t full = 1u << h.biBitCount;
    return h.biClrUsed == 0 ? full : std::min(h.biClrUsed, full);
}

// The surface over a DIB's memory: Height rows from Base, bottom-up for a positive header height.
qm::TPixelSurface DibSurface(const TBitmapInfoHeader& h, std::span<const TRGBQuad> colors, uint8_t* base)
{
    qm::TPixelSurface s;
    const bool known = h.biCompression == BI_RGB &&
                       (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24);
    const uint32_t colorCount = DeclaredColors(h);
    // The lowest 32-bit height is refused because negating it below would overflow, and a short
    // table because the copy would read past its end.
    if (!known || base == nullptr || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == std::numeric_limits<int32_t>::min() || colors.size() < colorCount)
        return s;
    const int64_t rowLen = qm::AlignedRowLen(h.biWidth, h.biBitCount);
    s.Width = h.biWidth;
    s.Height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    s.Format = h.biBitCount == 1 ? pf1bit : h.biBitCount == 4 ? pf4bit : h.biBitCount == 8 ? pf8bit : pf24bit;
    if (h.biHeight > 0) {
        // Row 0 must be the top row, which a bottom-up DIB stores last. With 3 rows of 16 bytes,
        // Bits is base + 32 and Stride is -16, so Row(2) lands on base.
        s.Bits = base + (s.Height - 1) * rowLen;
        s.Stride = -rowLen;
    } else {
        s.Bits = base;
        s.Stride = rowLen;
    }
    std::copy_n(colors.begin(), colorCount, s.Colors.begin());
    s.ColorCount = colorCount;
    return s;
}

} // namespace

qm::TPixelSurface qm::SurfaceOf(TBitmap& Bitmap)
{
    TPixelSurface s;
    if (Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0)
        return s;
    // The surface borrows the bitmap's pixels rather than copying them, so it must not outlive
    // them.
    s.Bits = Bitmap.ScanLine(0);
    s.Stride = qm::AlignedRowLen(Bitmap.GetWidth(), TBitmapStorageBits(Bitmap.GetPixelFormat()));
    s.Width = Bitmap.GetWidth();
    s.Height = Bitmap.GetHeight();
    s.Format = Bitmap.GetPixelFormat();
    s.ColorCount = Bitmap.GetColorTable(0, 256, s.Colors.data());
    return s;
}

qm::TPixelSurface qm::SurfaceOf(const TBitmapInfo& Info, const void* Bits)
{
    // TBitmapInfo holds two colours only. Without this test an 8-bit header with a biClrUsed of 2
    // would pass the table check.
    if (Info.bmiHeader.biBitCount != 1 && Info.bmiHeader.biBitCount != 24)
        return {};
    return SurfaceOf(Info.bmiHeader, Info.bmiColors, Bits);
}

qm::TPixelSurface qm::SurfaceOf(const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits)
{
    // Read-only use: the surface is only read from when it describes a caller's DIB.
    return DibSurface(Header, Colors, const_cast<uint8_t*>(static_cast<const uint8_t*>(Bits)));
}

void TDibSection::FreeBits::operator()(uint8_t* p) const noexcept
{
    // Matches the calloc in Create; the default delete would not.
    std::free(p);
}

std::unique_ptr<TDibSection> TDibSection::Create(const TBitmapInfo& Info)
{
    const TBitmapInfoHeader& h = Info.bmiHeader;
    if (h.biCompression != BI_RGB || (h.biBitCount != 1 && h.biBitCount != 24) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == std::numeric_limits<int32_t>::min())
        return nullptr;
    const int64_t rowLen = qm::AlignedRowLen(h.biWidth, h.biBitCount);
    // Widened before the sign is changed, so the product with rowLen is worked out in 64 bits.
    const int64_t rows = h.biHeight > 0 ? h.biHeight : -static_cast<int64_t>(h.biHeight);
    // Dividing tests the size without the multiplication that could itself overflow; rowLen is
    // above zero since the width is.
    if (rows > std::numeric_limits<int64_t>::max() / rowLen)
        return nullptr;
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<TDibSection> section(new (std::nothrow) TDibSection);
    if (!section)
        return nullptr;
    section->FBits.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rowLen * rows), 1)));
    if (!section->FBits)
        return nullptr;
    // The surface points into FBits, so it is valid only as long as the section lives.
    section->FSurface = DibSurface(Info.bmiHeader, Info.bmiColors, section->FBits.get());
    return section;
}
