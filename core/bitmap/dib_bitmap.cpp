// The DIB-section bitmap over a platform DIB section and canvas, and TCVBitmap's copies to and from it.
#include "core/bitmap/dib_bitmap.h"

#include "core/bitmap/bitmap_copies.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

TCVDibbitmap::TCVDibbitmap()
{
    FDibInfo.bmiHeader.biSize = 40;
    FDibInfo.bmiHeader.biPlanes = 1;
    FDibInfo.bmiHeader.biCompression = BI_RGB;
    FDibInfo.bmiColors[0] = {0, 0, 0, 0};
    FDibInfo.bmiColors[1] = {255, 255, 255, 0};
}

TCVDibbitmap::~TCVDibbitmap()
{
    FreeBits();
}

uint8_t* TCVDibbitmap::GetScanLine(int32_t Row)
{
    if (FDibBits == nullptr)
        return nullptr;
    assert(Row >= 0 && Row < FHeight);
    return FDibBits + (static_cast<int64_t>(FHeight) - Row - 1) * FRowLen;
}

TCVPixelFormat TCVDibbitmap::GetPixelFormat()
{
    switch (FBitCount) {
    case 1:
        return cv1g;
    case 24:
        return cv24RGB;
    default:
        return cvnull;
    }
}

TRGB TCVDibbitmap::GetPalette(int32_t /*Index*/)
{
    return TRGB{0, 0, 0};
}

void TCVDibbitmap::SetPalette(int32_t /*Index*/, TRGB /*Color*/) {}

bool TCVDibbitmap::Allocate(int32_t Width, int32_t Height, TCVPixelFormat PixelFormat)
{
    if (PixelFormat != cv1g && PixelFormat != cv24RGB)
        return false;
    if (Width < 0 || Height < 0)
        return false; // a negative size is no size; as unsigned values it would ask for gigapixels
    return AllocateBits(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height), PixelFormat == cv1g ? 1 : 24);
}

void TCVDibbitmap::Assign(TObject* Source)
{
    auto* source = dynamic_cast<TCVDibbitmap*>(Source);
    if (source == nullptr || source == this)
        return;
    // Copy only into pixels that exist: an empty source, or pixels that cannot be had, copy nothing.
    if (!AllocateBits(static_cast<uint32_t>(source->FWidth), static_cast<uint32_t>(source->FHeight),
                      static_cast<uint32_t>(source->FBitCount)))
        return;
    std::memcpy(FDibBits, source->FDibBits, static_cast<size_t>(FRowLen * FHeight));
}

void TCVDibbitmap::CopyPaletteTo(TCVBaseBitmap* /*Target*/) {}

bool TCVDibbitmap::AllocateBits(uint32_t Width, uint32_t Height, uint32_t BitCount)
{
    if (Width == 0 || Height == 0)
        return false;
    FreeBits();
    constexpr uint32_t kMaxSide = std::numeric_limits<int32_t>::max();
    if (Width > kMaxSide || Height > kMaxSide || (BitCount != 1 && BitCount != 24))
        return false;
    const int64_t rowLen = CVBitmapRowLen(Width, static_cast<int32_t>(BitCount), 32);
    // The header records the image size in 32 bits; a larger image is no DIB section.
    if (rowLen * Height > std::numeric_limits<uint32_t>::max())
        return false;

    FMemoryDC.reset(new (std::nothrow) TCanvas());
    if (!FMemoryDC)
        return false;
    FDibInfo.bmiHeader.biWidth = static_cast<int32_t>(Width);
    FDibInfo.bmiHeader.biHeight = static_cast<int32_t>(Height); // positive: rows bottom-up
    FDibInfo.bmiHeader.biBitCount = static_cast<uint16_t>(BitCount);
    FDibInfo.bmiHeader.biSizeImage = static_cast<uint32_t>(rowLen * Height);
    FDibSection = TDibSection::Create(FDibInfo);
    if (!FDibSection) {
        FreeBits(); // no half-made bitmap: the size fields never describe pixels that do not exist
        return false;
    }
    FMemoryDC->SelectSurface(FDibSection->GetSurface());
    FDibBits = FDibSection->GetBits();
    FWidth = static_cast<int32_t>(Width);
    FHeight = static_cast<int32_t>(Height);
    FBitCount = static_cast<int32_t>(BitCount);
    FRowLen = rowLen;
    return true;
}

void TCVDibbitmap::FreeBits()
{
    FMemoryDC.reset();
    FDibSection.reset();
    FDibBits = nullptr;
    FWidth = 0;
    FHeight = 0;
    FBitCount = 0;
    FRowLen = 0;
}

void TCVDibbitmap::CopyToTBitmap(TBitmap& Bitmap)
{
    Bitmap.SetSize(1, 1);
    if (FBitCount == 1)
        Bitmap.SetPixelFormat(pf1bit);
    else if (FBitCount == 24)
        Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(FWidth, FHeight);
    const int64_t bitmapRowLen = CVBitmapRowLen(FWidth, TBitmapStorageBits(Bitmap.GetPixelFormat()), 32);
    const auto bytes = static_cast<size_t>(std::min(FRowLen, bitmapRowLen));
    for (int32_t y = 0; y < FHeight; ++y)
        std::memcpy(Bitmap.ScanLine(y), GetScanLine(y), bytes);
}

// ---- TCVBitmap's copies to and from a DIB-section bitmap ------------------------------------------------------

namespace {

TCVPixelFormat FormatForDibBits(int32_t bitCount)
{
    switch (bitCount) {
    case 1:
        return cv1g;
    case 8:
        return cv8g;
    case 24:
        return cv24RGB;
    default:
        return cvnull;
    }
}

// True when a picture's rows hold pixels of the DIB's depth, so that bit and byte offsets mean the same in both.
bool SameDepth(TCVBitmap& bitmap, TCVDibbitmap& dib)
{
    return (dib.GetBitCount() == 1 && bitmap.GetPixelFormat() == cv1g) ||
           (dib.GetBitCount() == 24 && bitmap.GetPixelFormat() == cv24RGB);
}

// Copies w pixels from (sx, row sRow) to (dx, row dRow) between two rows of the same depth, 1 or 24 bits.
void CopyRun(uint8_t* dest, const uint8_t* source, int32_t dx, int32_t sx, int32_t w, int32_t bitCount,
             int64_t sourceRowLen)
{
    if (bitCount == 1)
        _CopyBits(dest, source, dx, sx, w,
                  static_cast<int32_t>(std::min<int64_t>(sourceRowLen, std::numeric_limits<int32_t>::max())));
    else
        std::memcpy(dest + 3 * static_cast<int64_t>(dx), source + 3 * static_cast<int64_t>(sx),
                    3 * static_cast<size_t>(w));
}

} // namespace

void TCVBitmap::CopyFromTDibBitmap(TCVDibbitmap* Dib)
{
    if (Dib == nullptr)
        return;
    const TCVPixelFormat format = FormatForDibBits(Dib->GetBitCount());
    if (format != cvnull && !Allocate(Dib->GetWidth(), Dib->GetHeight(), format))
        return;
    // Only the rows both have: a DIB of another depth is not allocated for and may have fewer rows, or none.
    const int32_t rows = std::min(GetHeight(), Dib->GetHeight());
    const auto bytes = static_cast<size_t>(std::min(GetRowLen(), Dib->GetRowLen()));
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(GetScanLine(y), Dib->GetScanLine(y), bytes);
}

void TCVBitmap::MergeFromTDibBitmap(TCVDibbitmap* Dib, int32_t X, int32_t Y)
{
    if (Dib == nullptr || X < 0 || Y < 0 || !SameDepth(*this, *Dib))
        return;
    const int32_t w = std::min(Dib->GetWidth(), GetWidth() - X);
    const int32_t h = std::min(Dib->GetHeight(), GetHeight() - Y);
    for (int32_t i = 0; i < h && w > 0; ++i)
        CopyRun(GetScanLine(Y + i), Dib->GetScanLine(i), X, 0, w, Dib->GetBitCount(), Dib->GetRowLen());
}

void TCVBitmap::CopyToTDibBitmap(TCVDibbitmap* Dib, int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    if (Dib == nullptr || X < 0 || Y < 0 || !SameDepth(*this, *Dib))
        return;
    // Limited to the DIB and, so that nothing is read from outside this picture, to the picture.
    const int32_t w = std::min({Dib->GetWidth(), Width, GetWidth() - X});
    const int32_t h = std::min({Dib->GetHeight(), Height, GetHeight() - Y});
    for (int32_t i = 0; i < h && w > 0; ++i)
        CopyRun(Dib->GetScanLine(i), GetScanLine(Y + i), 0, X, w, Dib->GetBitCount(), GetRowLen());
}
