// The mask against pictures: intersecting it with an alpha channel, and copying pixels through it.
#include "core/bitmap/mask.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask_bits.h"
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qm::mask_copy {

using namespace qm::mask;

namespace {

// Where a copy through the mask walks: offsets i (columns) and j (rows) from the box's corner, cut so that
// the mask pixel, the source pixel and the destination pixel all exist.
struct TCopyWalk
{
    int64_t srcX = 0; // source pixel of offset 0
    int64_t srcY = 0;
    int64_t dstX = 0;
    int64_t dstY = 0;
    int64_t i1 = 0;
    int64_t i2 = -1;
    int64_t j1 = 0;
    int64_t j2 = -1;
    bool IsEmpty() const { return i2 < i1 || j2 < j1; }
};

struct TSize64
{
    int64_t w = 0;
    int64_t h = 0;
};

// Cuts [lo, hi] so that origin + offset stays inside 0 .. size - 1.
void CutTo(int64_t& lo, int64_t& hi, int64_t origin, int64_t size)
{
    lo = std::max(lo, -origin);
    hi = std::min(hi, size - 1 - origin);
}

// The rectangle is the box; a box-sized bitmap is addressed from the box's corner, the other in picture
// coordinates. With SourceIsBox the extent is also limited by both bitmaps' sizes.
TCopyWalk PlanCopy(const TCVMask& mask, TSize64 dest, TSize64 source, bool destIsBox, bool sourceIsBox)
{
    TCopyWalk walk;
    if (mask.IsEmpty() || mask.GetBits() == nullptr)
        return walk;
    const int64_t x1 = mask.X1;
    const int64_t y1 = mask.Y1;
    walk.i2 = int64_t{mask.X2} - x1;
    walk.j2 = int64_t{mask.Y2} - y1;
    if (sourceIsBox) {
        walk.i2 = std::min({walk.i2, source.w - 1, dest.w - 1});
        walk.j2 = std::min({walk.j2, source.h - 1, dest.h - 1});
    }
    walk.srcX = sourceIsBox ? 0 : x1;
    walk.srcY = sourceIsBox ? 0 : y1;
    walk.dstX = destIsBox ? 0 : x1;
    walk.dstY = destIsBox ? 0 : y1;
    CutTo(walk.i1, walk.i2, x1, mask.GetWidth());
    CutTo(walk.j1, walk.j2, y1, mask.GetHeight());
    CutTo(walk.i1, walk.i2, walk.srcX, source.w);
    CutTo(walk.j1, walk.j2, walk.srcY, source.h);
    CutTo(walk.i1, walk.i2, walk.dstX, dest.w);
    CutTo(walk.j1, walk.j2, walk.dstY, dest.h);
    return walk;
}

TSize64 SizeOf(TCVBitmap& bitmap)
{
    return {bitmap.GetWidth(), bitmap.GetHeight()};
}

TSize64 SizeOf(TBitmap& bitmap)
{
    return {bitmap.GetWidth(), bitmap.GetHeight()};
}

// The mask value at offset (i, j) of the box: 0 or 1 for a 1-bit mask, the byte for an 8-bit mask.
uint8_t MaskValue(const uint8_t* maskRow, const TCVMask& mask, int64_t i)
{
    const int64_t x = mask.X1 + i;
    return mask.GetBitsPerPixel() == 1 ? (GetBit(maskRow, x) ? 1 : 0) : maskRow[x];
}

// A destination byte moved toward the source byte by the weight m / 256; a fully selected pixel (255) takes
// the source byte itself.
uint8_t BlendByMask(uint8_t d, uint8_t s, uint8_t m)
{
    if (m == 255)
        return s;
    // The shift of a negative product rounds toward minus infinity: the floor of m (s - d) / 256.
    return static_cast<uint8_t>(d + ((m * (s - d)) >> 8));
}

enum class TKernel : uint8_t
{
    None,
    Bits,  // 1 bit per pixel: the bit where selected
    Bytes, // whole bytes per pixel: copied where selected (1-bit mask), or blended by the mask (8-bit mask)
};

struct TPixelCopy
{
    TKernel kernel = TKernel::None;
    int64_t bytes = 0; // per pixel, for TKernel::Bytes
};

// What a 1-bit mask copies between two bitmaps of the same format.
TPixelCopy CopyForSelection(TCVPixelFormat format)
{
    switch (format) {
    case cv1g:
        return {TKernel::Bits, 0};
    case cv8g:
    case cv8p:
    case cv16g:
    case cv24RGB:
    case cv32f:
    case cvCMYK:
    case cv48RGB:
    case cvCIELab:
        return {TKernel::Bytes, qm::BitCountOf(format) / 8};
    default:
        return {};
    }
}

// What an 8-bit mask blends between two bitmaps of the same format.
TPixelCopy CopyForWeights(TCVPixelFormat format)
{
    switch (format) {
    case cv1g:
        return {TKernel::Bits, 0};
    case cv8g:
    case cv8p:
    case cv24RGB:
        return {TKernel::Bytes, qm::BitCountOf(format) / 8};
    default:
        return {};
    }
}

// Copies the selected pixels of one row of the walk. Rows are already offset to the walk's origins.
void CopyRow(const TCVMask& mask, const uint8_t* maskRow, uint8_t* dst, const uint8_t* src, const TCopyWalk& walk,
             const TPixelCopy& copy)
{
    const bool weights = mask.GetBitsPerPixel() == 8;
    for (int64_t i = walk.i1; i <= walk.i2; ++i) {
        const uint8_t m = MaskValue(maskRow, mask, i);
        if (m == 0)
            continue;
        const int64_t sx = walk.srcX + i;
        const int64_t dx = walk.dstX + i;
        if (copy.kernel == TKernel::Bits) {
            PutBit(dst, dx, GetBit(src, sx));
            continue;
        }
        uint8_t* d = dst + dx * copy.bytes;
        const uint8_t* s = src + sx * copy.bytes;
        if (!weights)
            std::memcpy(d, s, static_cast<size_t>(copy.bytes));
        else
            for (int64_t k = 0; k < copy.bytes; ++k)
                d[k] = BlendByMask(d[k], s[k], m);
    }
}

// Runs a row copy over the walk; Row(bitmap, y) gives a bitmap's row y from the top.
template <typename Bitmap, typename RowOf>
void CopyThroughMask(const TCVMask& mask, Bitmap& Dest, Bitmap& Source, const TCopyWalk& walk, const TPixelCopy& copy,
                     RowOf rowOf)
{
    for (int64_t j = walk.j1; j <= walk.j2; ++j) {
        const uint8_t* maskRow = mask.GetScanLine(static_cast<int32_t>(mask.Y1 + j));
        uint8_t* dst = rowOf(Dest, walk.dstY + j);
        const uint8_t* src = rowOf(Source, walk.srcY + j);
        CopyRow(mask, maskRow, dst, src, walk, copy);
    }
}

} // namespace
} // namespace qm::mask_copy

void TCVMask::CombineWithAlpha(TCVBitmap& Alpha, int32_t x, int32_t y, bool SyncBox)
{
    const TCVPixelFormat format = Alpha.GetPixelFormat();
    if (!FBits || (format != cv8g && format != cv8p))
        return;
    // Alpha pixels that land inside the mask.
    int64_t ax1 = 0;
    int64_t ax2 = int64_t{Alpha.GetWidth()} - 1;
    int64_t ay1 = 0;
    int64_t ay2 = int64_t{Alpha.GetHeight()} - 1;
    qm::mask_copy::CutTo(ax1, ax2, x, FWidth);
    qm::mask_copy::CutTo(ay1, ay2, y, FHeight);
    for (int64_t ay = ay1; ay <= ay2 && ax1 <= ax2; ++ay) {
        const uint8_t* alpha = Alpha.GetScanLine(static_cast<int32_t>(ay));
        uint8_t* row = GetScanLine(static_cast<int32_t>(y + ay));
        for (int64_t ax = ax1; ax <= ax2; ++ax) {
            const int64_t mx = x + ax;
            if (FBitsPerPixel == 1) {
                if (alpha[ax] == 0)
                    qm::mask::PutBit(row, mx, false);
            } else
                row[mx] = std::min(row[mx], alpha[ax]);
        }
    }
    if (SyncBox)
        SyncRect();
    SyncFull();
}

void TCVMask::CopyCVBitmap(TCVBitmap& Dest, TCVBitmap& Source, bool DestIsBox, bool SourceIsBox, bool WithAlpha)
{
    const qm::mask_copy::TCopyWalk walk = qm::mask_copy::PlanCopy(
        *this, qm::mask_copy::SizeOf(Dest), qm::mask_copy::SizeOf(Source), DestIsBox, SourceIsBox);
    if (walk.IsEmpty())
        return;
    const TCVPixelFormat format = Source.GetPixelFormat();
    const qm::mask_copy::TPixelCopy copy = Dest.GetPixelFormat() != format ? qm::mask_copy::TPixelCopy{}
                                           : FBitsPerPixel == 1            ? qm::mask_copy::CopyForSelection(format)
                                                                           : qm::mask_copy::CopyForWeights(format);
    if (copy.kernel != qm::mask_copy::TKernel::None) {
        qm::mask_copy::CopyThroughMask(*this, Dest, Source, walk, copy,
                                       [](TCVBitmap& b, int64_t y) { return b.GetScanLine(static_cast<int32_t>(y)); });
        Dest.SetFull(false);
    }
    if (WithAlpha)
        CopyCVBitmapAlpha(Dest, Source, DestIsBox, SourceIsBox);
}

void TCVMask::CopyCVBitmapAlpha(TCVBitmap& Dest, TCVBitmap& Source, bool DestIsBox, bool SourceIsBox)
{
    if (IsEmpty() || !FBits)
        return;
    TCVBitmap* destAlpha = Dest.GetAlphaChannel();
    if (destAlpha == nullptr)
        return;
    TCVBitmap* sourceAlpha = Source.GetHasAlphaChannel() ? Source.GetAlphaChannel() : nullptr;
    // The channels have their bitmaps' sizes; cutting to both keeps every access inside.
    qm::mask_copy::TSize64 dest = qm::mask_copy::SizeOf(Dest);
    dest.w = std::min<int64_t>(dest.w, destAlpha->GetWidth());
    dest.h = std::min<int64_t>(dest.h, destAlpha->GetHeight());
    qm::mask_copy::TSize64 source = qm::mask_copy::SizeOf(Source);
    if (sourceAlpha != nullptr) {
        source.w = std::min<int64_t>(source.w, sourceAlpha->GetWidth());
        source.h = std::min<int64_t>(source.h, sourceAlpha->GetHeight());
    }
    const qm::mask_copy::TCopyWalk walk = qm::mask_copy::PlanCopy(*this, dest, source, DestIsBox, SourceIsBox);
    for (int64_t j = walk.j1; j <= walk.j2; ++j) {
        const uint8_t* maskRow = GetScanLine(static_cast<int32_t>(Y1 + j));
        uint8_t* dst = destAlpha->GetScanLine(static_cast<int32_t>(walk.dstY + j));
        const uint8_t* src =
            sourceAlpha != nullptr ? sourceAlpha->GetScanLine(static_cast<int32_t>(walk.srcY + j)) : nullptr;
        for (int64_t i = walk.i1; i <= walk.i2; ++i) {
            const uint8_t m = qm::mask_copy::MaskValue(maskRow, *this, i);
            const uint8_t a = src != nullptr ? src[walk.srcX + i] : uint8_t{255};
            dst[walk.dstX + i] = m == 0 ? uint8_t{0} : std::min(a, FBitsPerPixel == 1 ? uint8_t{255} : m);
        }
    }
    destAlpha->SetFull(false);
}

void TCVMask::CopyBitmap(TBitmap& Dest, TBitmap& Source, bool DestIsBox, bool SourceIsBox)
{
    const TPixelFormat format = Source.GetPixelFormat();
    if (Dest.GetPixelFormat() != format || (format != pf24bit && format != pf1bit))
        return;
    const qm::mask_copy::TCopyWalk walk = qm::mask_copy::PlanCopy(
        *this, qm::mask_copy::SizeOf(Dest), qm::mask_copy::SizeOf(Source), DestIsBox, SourceIsBox);
    if (walk.IsEmpty())
        return;
    const qm::mask_copy::TPixelCopy copy = format == pf1bit
                                               ? qm::mask_copy::TPixelCopy{qm::mask_copy::TKernel::Bits, 0}
                                               : qm::mask_copy::TPixelCopy{qm::mask_copy::TKernel::Bytes, 3};
    qm::mask_copy::CopyThroughMask(*this, Dest, Source, walk, copy,
                                   [](TBitmap& b, int64_t y) { return b.ScanLine(static_cast<int32_t>(y)); });
}
