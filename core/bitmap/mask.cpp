// The selection mask: storage, pixels, the box and Full flag, inversion, moves, intersections, size changes.
#include "core/bitmap/mask.h"

#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask_bits.h"
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace qm::mask {
namespace {

// Zeroed rows, or nil when the memory cannot be had (calloc refuses products that overflow).
uint8_t* AllocateRows(int64_t rowLen, int64_t rows)
{
    // A zeroed row is an unselected row, so callers write only the selected pixels. The block
    // comes from calloc, so it has to be released with std::free, as FreeBlock does.
    return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rows), static_cast<size_t>(rowLen)));
}

// First and last nonzero pixel among the first width pixels of a row; false when there is none.
bool RowExtent(const uint8_t* row, int32_t width, int32_t bitsPerPixel, int64_t& first, int64_t& last)
{
    if (bitsPerPixel == 8) {
        const uint8_t* end = row + width;
        const uint8_t* f = std::find_if(row, end, [](uint8_t b) { return b != 0; });
        if (f == end)
            return false;
        // A nonzero byte is known to exist from here on, so the backward scan stops at f at the
        // latest and needs no bounds test.
        const uint8_t* l = end - 1;
        while (*l == 0)
            --l;
        first = f - row;
        last = l - row;
        return true;
    }
    // 1-bit: the bits past the width in the last byte are padding and do not count.
    const int64_t bytes = (int64_t{width} + 7) / 8;
    const int rest = width % 8;
    auto byteAt = [&](int64_t i) -> uint8_t {
        // The mask keeps the leading rest bits: width 10 gives rest 2, and 0xFF00 >> 2 has the low
        // byte 0xC0, the two topmost bits.
        if (i == bytes - 1 && rest != 0)
            return static_cast<uint8_t>(row[i] & (0xFF00u >> rest));
        return row[i];
    };
    int64_t f = 0;
    while (f < bytes && byteAt(f) == 0)
        ++f;
    if (f == bytes)
        return false;
    int64_t l = bytes - 1;
    while (byteAt(l) == 0)
        --l;
    // Bit 7 of a byte is its leftmost pixel, so leading zeros count from the left. If byte 1 is
    // the only nonzero one and holds 0x18, first is 8 + 3 = 11 and last is 8 + 7 - 3 = 12.
    first = f * 8 + std::countl_zero(byteAt(f));
    last = l * 8 + 7 - std::countr_zero(byteAt(l));
    return true;
}

// Every pixel of the row at its maximum.
bool RowIsFull(const uint8_t* row, int32_t width, int32_t bitsPerPixel)
{
    if (bitsPerPixel == 8)
        return std::all_of(row, row + width, [](uint8_t b) { return b == 255; });
    const int64_t whole = width / 8;
    if (!std::all_of(row, row + whole, [](uint8_t b) { return b == 255; }))
        return false;
    const int rest = width % 8;
    const auto restMask = static_cast<uint8_t>(0xFF00u >> rest);
    // rest is tested first because row[whole] exists only for a partial byte; at width 32 it would
    // already lie past the 4-byte row.
    return rest == 0 || (row[whole] & restMask) == restMask;
}

// Copies the first `pixels` pixels of a row (bytes, or bits most significant first) without the padding.
void CopyRowPixels(uint8_t* dst, const uint8_t* src, int64_t pixels, int32_t bitsPerPixel)
{
    if (bitsPerPixel == 8) {
        std::memcpy(dst, src, static_cast<size_t>(pixels));
        return;
    }
    std::memcpy(dst, src, static_cast<size_t>(pixels / 8));
    // The source's last byte may hold further pixels or padding. Clearing them here keeps them
    // from turning up as selected pixels in a wider destination row.
    if (const int rest = static_cast<int>(pixels % 8); rest != 0)
        dst[pixels / 8] = static_cast<uint8_t>(src[pixels / 8] & (0xFF00u >> rest));
}

} // namespace

// Sets or clears the pixels x1..x2, both inclusive, and leaves their neighbours in the shared end
// bytes alone. Nothing is clipped here: x1 <= x2 and both inside the row are the caller's duty,
// which DrawHorizontalLine meets by clipping first.
void PutBitRange(uint8_t* row, int64_t x1, int64_t x2, bool on)
{
    const int64_t b1 = x1 >> 3;
    const int64_t b2 = x2 >> 3;
    // head covers x1 to the end of its byte, tail the start of its byte to x2. For 10..20, head is
    // 0xFF >> 2 = 0x3F in byte 1 and tail the low byte of 0xFF00 >> 5, 0xF8, in byte 2.
    const auto head = static_cast<uint8_t>(0xFFu >> (x1 & 7));
    const auto tail = static_cast<uint8_t>(0xFF00u >> ((x2 & 7) + 1));
    auto put = [&](int64_t i, uint8_t bits) {
        row[i] = on ? static_cast<uint8_t>(row[i] | bits) : static_cast<uint8_t>(row[i] & ~bits);
    };
    // With both ends in one byte only the overlap may change: 2..4 gives 0x3F & 0xF8 = 0x38.
    if (b1 == b2) {
        put(b1, static_cast<uint8_t>(head & tail));
        return;
    }
    put(b1, head);
    if (b2 > b1 + 1)
        std::memset(row + b1 + 1, on ? 0xFF : 0, static_cast<size_t>(b2 - b1 - 1));
    put(b2, tail);
}

} // namespace qm::mask

void TCVMask::FreeBlock::operator()(uint8_t* p) const noexcept
{
    std::free(p);
}

TCVMask::TCVMask() : FPixelBitmap(std::make_unique<TBitmap>())
{
    FPixelBitmap->SetPixelFormat(pf24bit);
    FPixelBitmap->SetSize(1, 1);
}

TCVMask::~TCVMask() = default;

void TCVMask::SetEmptyBox()
{
    // The start corner is the largest int32 and the end corner 0, so the first point given to
    // TakeIntoBox becomes both corners through plain min and max.
    X1 = EmptyBoxStart;
    Y1 = EmptyBoxStart;
    X2 = 0;
    Y2 = 0;
}

void TCVMask::FreeZoomBuffer()
{
    FZoom = TZoomBuffer{};
}

bool TCVMask::AllocateBits(int32_t Width, int32_t Height, int32_t BitsPerPixel)
{
    // The old bits go first, so each failure below leaves a mask without bits, with zero sizes and
    // an empty box. The sizes are set only once the memory is there.
    FreeBits();
    SetEmptyBox();
    Full = false;
    if (Width <= 0 || Height <= 0 || (BitsPerPixel != 1 && BitsPerPixel != 8))
        return false;
    const int64_t rowLen = CVBitmapRowLen(Width, BitsPerPixel, 32);
    FBits.reset(qm::mask::AllocateRows(rowLen, Height));
    if (!FBits)
        return false;
    FWidth = Width;
    FHeight = Height;
    FBitsPerPixel = BitsPerPixel;
    FRowLen = rowLen;
    return true;
}

// Full and the box are not reset here; callers that want an empty mask do that themselves, as
// AllocateBits and Resize do.
void TCVMask::FreeBits()
{
    FreeZoomBuffer();
    FBits.reset();
    FWidth = 0;
    FHeight = 0;
    FBitsPerPixel = 0;
    FRowLen = 0;
}

void TCVMask::Assign(const TCVMask* Source)
{
    if (Source == nullptr || Source == this)
        return;
    if (Source->FBits) {
        const int64_t size = Source->FRowLen * Source->FHeight;
        // The copy is made before anything of this mask is released, which is what lets a failed
        // allocation leave it unchanged.
        Block bits(qm::mask::AllocateRows(Source->FRowLen, Source->FHeight));
        if (!bits)
            return;
        std::memcpy(bits.get(), Source->FBits.get(), static_cast<size_t>(size));
        FreeBits();
        FBits = std::move(bits);
        FWidth = Source->FWidth;
        FHeight = Source->FHeight;
        FBitsPerPixel = Source->FBitsPerPixel;
        FRowLen = Source->FRowLen;
    } else
        FreeBits();
    // The box and Full are copied also when Source has no bits, so a box set by a caller carries
    // over.
    X1 = Source->X1;
    Y1 = Source->Y1;
    X2 = Source->X2;
    Y2 = Source->Y2;
    Full = Source->Full;
}

uint8_t* TCVMask::GetScanLine(int32_t y)
{
    if (!FBits || y < 0 || y >= FHeight)
        return nullptr;
    // Rows are stored bottom-up: in a mask of height 4, row 0 starts at FRowLen * 3 and row 3 at
    // 0. The 64-bit product keeps large masks from overflowing.
    return FBits.get() + FRowLen * (int64_t{FHeight} - y - 1);
}

const uint8_t* TCVMask::GetScanLine(int32_t y) const
{
    return const_cast<TCVMask*>(this)->GetScanLine(y);
}

int32_t TCVMask::GetPixel(int32_t x, int32_t y) const
{
    // GetScanLine checks only y, so x is checked here. Without bits FWidth is 0 and each x is
    // refused.
    if (x < 0 || x >= FWidth)
        return 0;
    const uint8_t* row = GetScanLine(y);
    if (row == nullptr)
        return 0;
    return FBitsPerPixel == 1 ? (qm::mask::GetBit(row, x) ? 1 : 0) : row[x];
}

void TCVMask::TakeIntoBox(int32_t x, int32_t y)
{
    X1 = std::min(X1, x);
    Y1 = std::min(Y1, y);
    X2 = std::max(X2, x);
    Y2 = std::max(Y2, y);
}

bool TCVMask::IsMaximum(int32_t Value) const
{
    return FBitsPerPixel == 1 ? Value != 0 : Value == 255;
}

void TCVMask::KeepFullFor(int32_t Value)
{
    if (Full && !IsMaximum(Value))
        Full = false;
}

void TCVMask::SetPixel(int32_t x, int32_t y, int32_t Value)
{
    uint8_t* row = GetScanLine(y);
    if (row == nullptr || x < 0 || x >= FWidth)
        return;
    // Writing 0 never shrinks the box, even at its edge; the box may then be larger than the
    // selection until SyncRect is called.
    if (Value != 0)
        TakeIntoBox(x, y);
    KeepFullFor(Value);
    if (FBitsPerPixel == 1)
        qm::mask::PutBit(row, x, Value != 0);
    else
        row[x] = static_cast<uint8_t>(Value);
}

void TCVMask::Fill(int32_t Value)
{
    if (!FBits)
        return;
    // The fill works on bytes at both depths, so in a 1-bit mask 255 sets eight pixels per byte.
    std::memset(FBits.get(), static_cast<uint8_t>(Value), static_cast<size_t>(FRowLen * FHeight));
    Full = Value == 255;
}

void TCVMask::Empty()
{
    Fill(0);
    // Needed for a mask without bits, where Fill returns before it touches Full.
    Full = false;
    SetEmptyBox();
}

void TCVMask::SyncRect()
{
    SetEmptyBox();
    for (int32_t y = 0; y < FHeight; ++y) {
        int64_t first = 0;
        int64_t last = 0;
        // The outermost two pixels of a row are enough to fix its share of the box. Blank rows are
        // skipped so that they do not stretch it.
        if (!qm::mask::RowExtent(GetScanLine(y), FWidth, FBitsPerPixel, first, last))
            continue;
        TakeIntoBox(static_cast<int32_t>(first), y);
        TakeIntoBox(static_cast<int32_t>(last), y);
    }
}

void TCVMask::SyncFull()
{
    // Starts from true when there are bits, and the loop ends at the first row that is not full. A
    // mask without bits is never full.
    Full = FBits != nullptr;
    for (int32_t y = 0; Full && y < FHeight; ++y)
        Full = qm::mask::RowIsFull(GetScanLine(y), FWidth, FBitsPerPixel);
}

// The box is not touched here, whatever the span selects; a caller that relies on it updates it
// afterwards. Full can only be lost here, since one row says nothing about the others.
int32_t TCVMask::DrawHorizontalLine(int32_t Value, int32_t x1, int32_t y, int32_t x2)
{
    uint8_t* row = GetScanLine(y);
    // Both ends are clipped before the count is taken: -3..5 in a mask of width 4 draws 0..3 and
    // returns 4.
    x1 = std::max(x1, 0);
    x2 = std::min(x2, FWidth - 1);
    if (row == nullptr || x2 < x1)
        return 0;
    // Here the 1-bit maximum is 1 itself: any other value clears the span.
    const bool maximum = FBitsPerPixel == 1 ? Value == 1 : Value == 255;
    if (!maximum)
        Full = false;
    if (FBitsPerPixel == 1)
        qm::mask::PutBitRange(row, x1, x2, Value == 1);
    else
        std::memset(row + x1, static_cast<uint8_t>(Value), static_cast<size_t>(x2 - x1 + 1));
    return x2 - x1 + 1;
}

void TCVMask::Negative(int32_t Value)
{
    if (IsEmpty() || !FBits)
        return;
    Full = false;
    const auto level = static_cast<uint8_t>(Value);
    // The walk covers the whole mask and not just the box, because the pixels outside the box are
    // the ones that become selected.
    for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t* row = GetScanLine(y);
        if (FBitsPerPixel == 8) {
            // Partial strengths are not mirrored: with Value 200 the pixels 0, 30 and 255 become
            // 200, 0 and 0.
            std::transform(row, row + FWidth, row, [level](uint8_t b) { return b != 0 ? uint8_t{0} : level; });
            continue;
        }
        for (int32_t x = 0; x < FWidth; ++x)
            qm::mask::PutBit(row, x, !qm::mask::GetBit(row, x) && Value != 0);
    }
    // The box takes exactly the pixels that received the value.
    SyncRect();
}

void TCVMask::Intersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Only the box is walked, as pixels outside it are taken to be unselected already. The
    // rectangle itself may reach outside the mask, since it is only compared with and never used
    // as an index.
    const qm::mask::TSpan2D box = qm::mask::ClipBox(X1, Y1, X2, Y2, FWidth, FHeight);
    for (int64_t i = box.y1; i <= box.y2; ++i) {
        uint8_t* row = GetScanLine(static_cast<int32_t>(i));
        const bool rowOutside = i < y1 || i > y2;
        for (int64_t j = box.x1; j <= box.x2; ++j) {
            if (!rowOutside && j >= x1 && j <= x2)
                continue;
            if (FBitsPerPixel == 1)
                qm::mask::PutBit(row, j, false);
            else
                row[j] = 0;
        }
    }
    // Clearing pixels can shrink the selection or leave nothing of it, so the box and the flag are
    // both read back from the bits.
    SyncRect();
    SyncFull();
}

void TCVMask::TranslateBitmap(int32_t& dx, int32_t& dy, bool CutBox)
{
    if (!FBits)
        return;
    qm::mask::TSpan2D box = qm::mask::ClipBox(X1, Y1, X2, Y2, FWidth, FHeight);
    // A caller may have set a box that misses the mask. The bits are then asked for the real one,
    // and the move is dropped only if they hold no selection either.
    if (box.IsEmpty()) {
        SyncRect();
        if (IsEmpty())
            return;
        box = qm::mask::ClipBox(X1, Y1, X2, Y2, FWidth, FHeight);
    }
    if (CutBox) {
        // Keep only the part of the box that stays inside the mask after the move.
        box.x1 = std::max<int64_t>(box.x1, -int64_t{dx});
        // Width 10, box 5..9 and dx 3 cut the right edge to 10 - 1 - 3 = 6, so columns 5..6 move
        // to 8..9 and the rest is lost. A move wider than the mask puts x2 below x1, which is the
        // empty case below.
        box.x2 = std::min<int64_t>(box.x2, int64_t{FWidth} - 1 - dx);
        box.y1 = std::max<int64_t>(box.y1, -int64_t{dy});
        box.y2 = std::min<int64_t>(box.y2, int64_t{FHeight} - 1 - dy);
    } else {
        // Shorten the move so that the whole box stays inside the mask.
        if (box.x1 + dx < 0)
            dx = static_cast<int32_t>(-box.x1);
        // The same box 5..9 with dx 3 in width 10 gets dx = 10 - 9 - 1 = 0 here. dx and dy are
        // references, so the caller sees the move that was really made.
        if (box.x2 + dx >= FWidth)
            dx = static_cast<int32_t>(FWidth - box.x2 - 1);
        if (box.y1 + dy < 0)
            dy = static_cast<int32_t>(-box.y1);
        if (box.y2 + dy >= FHeight)
            dy = static_cast<int32_t>(FHeight - box.y2 - 1);
    }
    // Tested after the limiting above, which may have reduced the move to nothing.
    if (dx == 0 && dy == 0)
        return;
    if (box.IsEmpty()) {
        // Nothing of the selection stays inside the mask.
        Empty();
        return;
    }
    // Old and new positions may overlap, so the content goes into a second, zeroed block. Vacated
    // pixels and those cut off or outside the box thus end up unselected.
    Block moved(qm::mask::AllocateRows(FRowLen, FHeight));
    if (!moved)
        return;
    const int64_t width = box.x2 - box.x1 + 1;
    for (int64_t y = box.y1; y <= box.y2; ++y) {
        const uint8_t* src = GetScanLine(static_cast<int32_t>(y));
        // The bottom-up formula of GetScanLine, applied to the new block because GetScanLine still
        // addresses the old one.
        uint8_t* dst = moved.get() + FRowLen * (FHeight - (y + dy) - 1);
        if (FBitsPerPixel == 8) {
            std::memcpy(dst + box.x1 + dx, src + box.x1, static_cast<size_t>(width));
            continue;
        }
        for (int64_t x = box.x1; x <= box.x2; ++x)
            if (qm::mask::GetBit(src, x))
                qm::mask::PutBit(dst, x + dx, true);
    }
    FBits = std::move(moved);
    Full = false;
    X1 = static_cast<int32_t>(box.x1 + dx);
    Y1 = static_cast<int32_t>(box.y1 + dy);
    X2 = static_cast<int32_t>(box.x2 + dx);
    Y2 = static_cast<int32_t>(box.y2 + dy);
}

std::unique_ptr<TCVMask> TCVMask::CreateResampledMask(int32_t Width, int32_t Height) const
{
    // The result is never nil: on failure the caller gets a mask without bits and has to test for
    // that.
    auto result = std::make_unique<TCVMask>();
    if (!FBits || !result->AllocateBits(Width, Height, FBitsPerPixel))
        return result;
    const double cx = static_cast<double>(FWidth) / Width;
    const double cy = static_cast<double>(FHeight) / Height;
    // Source column of each destination column, and source row of each destination row (nondecreasing).
    std::vector<int32_t> cols(static_cast<size_t>(Width));
    // Growing from 4 to 8 columns gives cx 0.5 and the table 0, 0, 1, 1, 2, 2, 3, 3. The min
    // guards against a product rounded up to FWidth.
    for (int32_t i = 0; i < Width; ++i)
        cols[static_cast<size_t>(i)] = std::min(qm::TruncToInt32(i * cx), FWidth - 1);
    std::vector<int32_t> rows(static_cast<size_t>(Height));
    for (int32_t e = 0; e < Height; ++e)
        rows[static_cast<size_t>(e)] = std::min(qm::TruncToInt32(e * cy), FHeight - 1);
    for (int32_t e = 0; e < Height; ++e) {
        const uint8_t* src = GetScanLine(rows[static_cast<size_t>(e)]);
        uint8_t* dst = result->GetScanLine(e);
        for (int32_t i = 0; i < Width; ++i) {
            const int32_t sx = cols[static_cast<size_t>(i)];
            if (FBitsPerPixel == 8)
                dst[i] = src[sx];
            else if (qm::mask::GetBit(src, sx))
                qm::mask::PutBit(dst, i, true);
        }
    }
    const qm::mask::TSpan2D box = qm::mask::ClipBox(X1, Y1, X2, Y2, FWidth, FHeight);
    if (!box.IsEmpty()) {
        // The far edge is the last destination pixel taken from inside the box, so that the box holds every
        // selected pixel also when the mask grows.
        auto lastFrom = [](const std::vector<int32_t>& table, int64_t v) {
            return static_cast<int32_t>(std::upper_bound(table.begin(), table.end(), v) - table.begin()) - 1;
        };
        // With that table a box of columns 1..1 becomes 2..3: 1 / 0.5 is 2, and the last entry not
        // above 1 has index 3. Truncation can put the near edge one pixel too early, never too
        // late, so the box stays conservative.
        result->X1 = std::min(qm::TruncToInt32(box.x1 / cx), Width - 1);
        result->Y1 = std::min(qm::TruncToInt32(box.y1 / cy), Height - 1);
        result->X2 = std::max(lastFrom(cols, box.x2), result->X1);
        result->Y2 = std::max(lastFrom(rows, box.y2), result->Y1);
    }
    // Each pixel is a copy of a source pixel, so a full source gives a full result.
    result->Full = Full;
    return result;
}

void TCVMask::Resize(int32_t Width, int32_t Height)
{
    if (!FBits)
        return;
    if (Width <= 0 || Height <= 0) {
        FreeBits();
        SetEmptyBox();
        Full = false;
        return;
    }
    const int64_t rowLen = CVBitmapRowLen(Width, FBitsPerPixel, 32);
    // Allocated before any field changes, so a failure leaves bits, sizes and box as they were.
    Block bits(qm::mask::AllocateRows(rowLen, Height));
    if (!bits)
        return;
    const int64_t pixels = std::min(FWidth, Width);
    for (int32_t y = 0; y < std::min(FHeight, Height); ++y)
        qm::mask::CopyRowPixels(bits.get() + rowLen * (int64_t{Height} - y - 1), GetScanLine(y), pixels, FBitsPerPixel);
    // A mask that grows gains unselected pixels.
    Full = Full && Width <= FWidth && Height <= FHeight;
    // The zoomed copy was built from the old bits and must not outlive them.
    FreeZoomBuffer();
    FBits = std::move(bits);
    FWidth = Width;
    FHeight = Height;
    FRowLen = rowLen;
    // The empty box is left out because clamping would destroy the EmptyBoxStart marker. Otherwise
    // the box is only clamped, not recomputed: 5..9 in a mask cut to width 4 becomes 3..3, even if
    // no selected pixel remains there.
    if (!IsEmpty()) {
        X1 = std::clamp(X1, 0, Width - 1);
        X2 = std::clamp(X2, 0, Width - 1);
        Y1 = std::clamp(Y1, 0, Height - 1);
        Y2 = std::clamp(Y2, 0, Height - 1);
    }
}
