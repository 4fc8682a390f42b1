// Mirroring, quarter turns and the automatic crop rectangles.
#include "processing/geometry/geometry.h"

#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "processing/geometry/pixel_move_kernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Mirrors and turns pictures by moving whole pixels, and finds crop rectangles by scanning inwards
// from the borders. Flips work in place and treat the alpha channel like the picture. The four
// quarter turns share one routine that checks the pixel size, prepares the destination and hands
// over to qm::TurnPixels, which reduces either direction to a transpose by ordering row pointers.
// The crop searches share one directional scan, fed with brightness sums or with alpha values.
// Pixel sizes are counted in whole bytes, so 1-bit rows have a mirroring path of their own.
int32_t PixelBytes(TCVBitmap& b)
{
    return b.GetBitCount() / 8;
}

// Swaps rows from the outside in until the two indices meet. With 5 rows, 0 and 4 change places,
// then 1 and 3, and row 2 stays. Whole rows are copied as bytes, so the pixel format doesn't
// matter.
void FlipRowsVertically(TCVBitmap& b)
{
    const auto rowBytes = static_cast<size_t>(b.GetRowLen());
    std::vector<uint8_t> keep(rowBytes);
    for (int32_t top = 0, bottom = b.GetHeight() - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = b.GetScanLine(top);
        uint8_t* z = b.GetScanLine(bottom);
        std::memcpy(keep.data(), a, rowBytes);
        std::memcpy(a, z, rowBytes);
        std::memcpy(z, keep.data(), rowBytes);
    }
}

// Destination bit x becomes source bit W - 1 - x: the row's bytes in reverse order, each bit-reversed, then
// shifted left past the filler bits that ended the stored row.
void MirrorBitRow(uint8_t* row, int32_t width, std::vector<uint8_t>& scratch)
{
    // A width of 10 takes 2 bytes with 6 filler bits at the end. Reversing bytes and bits brings
    // those 6 bits to the front, so the copy back starts at bit 6 and takes 10 bits. The scratch
    // buffer must hold at least this many bytes.
    const auto bytes = static_cast<int32_t>((width + 7) / 8);
    for (int32_t i = 0; i < bytes; ++i) {
        uint8_t v = row[bytes - 1 - i];
        ReverseBitsB(v);
        scratch[static_cast<size_t>(i)] = v;
    }
    _CopyBits(row, scratch.data(), 0, bytes * 8 - width, width, bytes);
}

void FlipRowsHorizontally(TCVBitmap& b)
{
    const int32_t width = b.GetWidth();
    if (b.GetPixelFormat() == cv1g) {
        std::vector<uint8_t> scratch(static_cast<size_t>((width + 7) / 8));
        for (int32_t y = 0; y < b.GetHeight(); ++y)
            MirrorBitRow(b.GetScanLine(y), width, scratch);
        return;
    }
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        qm::ReversePixels(b.GetScanLine(y), width, PixelBytes(b));
}

void FlipOne(TCVBitmap& b, TFlipDir dir)
{
    if (b.IsEmpty())
        return;
    if (dir == fdVertical)
        FlipRowsVertically(b);
    else
        FlipRowsHorizontally(b);
}

// The size check comes before Allocate, so a refused source leaves dest as it was. Pixels are read
// from source after dest has its new storage, so the two must be different bitmaps.
bool QuarterTurn(TCVBitmap& source, TCVBitmap& dest, bool clockwise, int32_t pixelBytes)
{
    if (source.IsEmpty() || source.GetBitCount() != pixelBytes * 8)
        return false;
    if (!dest.Allocate(source.GetHeight(), source.GetWidth(), source.GetPixelFormat()))
        return false;
    source.CopyPaletteTo(&dest);
    qm::TurnPixels(source, dest, clockwise);
    return true;
}

// Plain mean of the three channels, rounded down: 10, 20 and 31 give 20.
int32_t Brightness(TCVBitmap& b, int32_t x, int32_t y)
{
    const TRGB c = b.GetPixels(x, y);
    return (c.r + c.g + c.b) / 3;
}

// The first index from start (stepping to stop, exclusive) that holds; none when none does.
template <typename TTest>
int32_t FirstWhere(int32_t start, int32_t stop, int32_t step, const TTest& holds, int32_t none)
{
    // The loop ends only on equality, so stop must be reachable from start in whole steps. When
    // start equals stop nothing is tested and the result is none.
    for (int32_t i = start; i != stop; i += step)
        if (holds(i))
            return i;
    return none;
}

// Index of the first pair (i, i + step) from start, both like the picture; none when no pair qualifies.
int32_t FirstLikePair(const std::vector<int64_t>& sums, int64_t mean, int64_t band, int32_t start, int32_t stop,
                      int32_t step, int32_t none)
{
    // The comparison is strict, so a band of 0, as a black picture gives, matches nothing. With a
    // mean of 12000 and a band of 1200, sums from 10801 to 13199 qualify.
    const auto like = [&](int32_t i) { return std::llabs(sums[static_cast<size_t>(i)] - mean) < band; };
    // The test also reads index i + step, which can be stop itself, so stop has to be a valid
    // index here and not one past the end.
    return FirstWhere(
        start, stop, step, [&](int32_t i) { return like(i) && like(i + step); }, none);
}

// Reads one byte per pixel, so it expects an 8-bit channel, and stops at the first row with a
// non-zero value.
bool AlphaColumnSet(TCVBitmap& alpha, int32_t x)
{
    for (int32_t y = 0; y < alpha.GetHeight(); ++y)
        if (alpha.GetScanLine(y)[x] != 0)
            return true;
    return false;
}

bool AlphaRowSet(TCVBitmap& alpha, int32_t y)
{
    const uint8_t* row = alpha.GetScanLine(y);
    return std::any_of(row, row + alpha.GetWidth(), [](uint8_t v) { return v != 0; });
}

} // namespace

void _FlipEx(TCVBitmap& Bitmap, TFlipDir Dir)
{
    FlipOne(Bitmap, Dir);
    // The channel is mirrored the same way, or its values would no longer lie over their pixels.
    if (Bitmap.GetHasAlphaChannel())
        FlipOne(*Bitmap.GetAlphaChannel(), Dir);
}

bool _Rot90Ex(TCVBitmap& Source, TCVBitmap& Dest)
{
    return QuarterTurn(Source, Dest, false, 3);
}

bool _Rot90oEx(TCVBitmap& Source, TCVBitmap& Dest)
{
    return QuarterTurn(Source, Dest, true, 3);
}

bool _Rot90Ex8(TCVBitmap& Source, TCVBitmap& Dest)
{
    return QuarterTurn(Source, Dest, false, 1);
}

bool _Rot90oEx8(TCVBitmap& Source, TCVBitmap& Dest)
{
    return QuarterTurn(Source, Dest, true, 1);
}

TRect CVAutoCrop2(TCVBitmap& Bitmap, int32_t Tolerance)
{
    const int32_t w = Bitmap.GetWidth();
    const int32_t h = Bitmap.GetHeight();
    const TRect whole{0, 0, w - 1, h - 1};
    if (Tolerance <= 0 || w < 2 || h < 2)
        return whole;
    std::vector<int64_t> rowSums(static_cast<size_t>(h));
    std::vector<int64_t> colSums(static_cast<size_t>(w));
    int64_t total = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t v = Brightness(Bitmap, x, y);
            rowSums[static_cast<size_t>(y)] += v;
            colSums[static_cast<size_t>(x)] += v;
            total += v;
        }
    // These are the averages of a whole row's and a whole column's sum, not of a pixel. A 100 x 50
    // picture of brightness 120 totals 600000, so rowMean is 12000 and colMean 6000.
    const int64_t rowMean = total / h;
    const int64_t colMean = total / w;
    TRect r;
    // The fallbacks are the opposite borders: without a matching pair Left becomes w - 1 and Right
    // 0, an inverted rectangle the caller can recognise. Top and Bottom work alike.
    r.Left = FirstLikePair(colSums, colMean, colMean / Tolerance, 0, w - 1, 1, w - 1);
    r.Right = FirstLikePair(colSums, colMean, colMean / Tolerance, w - 1, 0, -1, 0);
    r.Top = FirstLikePair(rowSums, rowMean, rowMean / Tolerance, 0, h - 1, 1, h - 1);
    r.Bottom = FirstLikePair(rowSums, rowMean, rowMean / Tolerance, h - 1, 0, -1, 0);
    return r;
}

TRect CVGetVisibleArea(TCVBitmap& Bitmap)
{
    const int32_t w = Bitmap.GetWidth();
    const int32_t h = Bitmap.GetHeight();
    TRect r{0, 0, w - 1, h - 1};
    if (!Bitmap.GetHasAlphaChannel())
        return r;
    TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
    const auto column = [&alpha](int32_t x) { return AlphaColumnSet(alpha, x); };
    const auto row = [&alpha](int32_t y) { return AlphaRowSet(alpha, y); };
    // Single columns are tested here, so the exclusive stops w and -1 let the scan reach the last
    // index on either side. The picture's bounds are used on the channel, which therefore has to
    // be the same size.
    r.Left = FirstWhere(0, w, 1, column, w);
    r.Right = FirstWhere(w - 1, -1, -1, column, -1);
    r.Top = FirstWhere(0, h, 1, row, h);
    r.Bottom = FirstWhere(h - 1, -1, -1, row, -1);
    return r;
}

// Counter-clockwise: destination row W - 1 - x, column y takes source (x, y); clockwise: destination row x,
// column y takes source (x, H - 1 - y). Either is a transpose once the destination rows (counter-clockwise) or
// the source rows (clockwise) are listed in reverse order.
void qm::TurnPixels(TCVBitmap& Source, TCVBitmap& Dest, bool Clockwise)
{
    // In a picture 3 wide and 2 high, pixel (0, 0) goes to row 0, column 1 when turned clockwise
    // and to row 2, column 0 when turned counter-clockwise. Only the pointer lists differ between
    // the two.
    const int32_t w = Source.GetWidth();
    const int32_t h = Source.GetHeight();
    std::vector<const uint8_t*> from(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        from[static_cast<size_t>(y)] = Source.GetScanLine(Clockwise ? h - 1 - y : y);
    std::vector<uint8_t*> to(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x)
        to[static_cast<size_t>(x)] = Dest.GetScanLine(Clockwise ? x : w - 1 - x);
    qm::TransposePixels(from.data(), w, h, to.data(), PixelBytes(Source));
}

// Source pixel (x, y) ends at (w - 1 - x, h - 1 - y): each row is copied to its opposite row and
// reversed there. Source and Dest must be separate, because writing in place would overwrite rows
// not yet read.
void qm::HalfTurnPixels(TCVBitmap& Source, TCVBitmap& Dest)
{
    const int32_t w = Source.GetWidth();
    const int32_t h = Source.GetHeight();
    const int32_t n = PixelBytes(Source);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = Dest.GetScanLine(h - 1 - y);
        std::memcpy(row, Source.GetScanLine(y), static_cast<size_t>(w) * static_cast<size_t>(n));
        qm::ReversePixels(row, w, n);
    }
}
