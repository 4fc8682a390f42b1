// Two-level morphology and the removal of isolated pixels on 1-bit pictures.
#include "processing/filters/morphology.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "processing/component/rect_rows.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

// One 1-bit picture as one byte (0 or 1) per pixel, rows top first.
struct TBitPlane
{
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Bits;

    // Does no bounds check, so callers must keep x and y inside the plane. The index is widened to
    // size_t before the multiplication, so a large picture does not overflow int32_t.
    uint8_t& At(int32_t x, int32_t y) { return Bits[static_cast<size_t>(y) * Width + x]; }
};

// The comparison with Invert flips each pixel on the way in: a clear pixel gives false != true, so
// it is stored as 1.
TBitPlane ReadBits(TCVBitmap& Bitmap, bool Invert)
{
    TBitPlane plane{Bitmap.GetWidth(), Bitmap.GetHeight(), {}};
    plane.Bits.resize(static_cast<size_t>(plane.Width) * plane.Height);
    for (int32_t y = 0; y < plane.Height; ++y) {
        const uint8_t* const row = Bitmap.GetRow(y);
        for (int32_t x = 0; x < plane.Width; ++x)
            plane.At(x, y) = static_cast<uint8_t>((_GetPixelbw(row, static_cast<uint32_t>(x)) != 0) != Invert);
        Bitmap.FreeRow(y);
    }
    return plane;
}

// Writes the plane's pixels back; the row padding keeps its bits.
void WriteBits(TCVBitmap& Bitmap, TBitPlane& Plane, bool Invert)
{
    // Applies the same flip as ReadBits, so a round trip with the same Invert restores the bits,
    // and a 0 in the plane is written as a set pixel when Invert is on.
    for (int32_t y = 0; y < Plane.Height; ++y) {
        uint8_t* const row = Bitmap.GetRow(y);
        for (int32_t x = 0; x < Plane.Width; ++x)
            _SetPixelbw(row, x, (Plane.At(x, y) != 0) != Invert);
        Bitmap.FreeRow(y);
    }
}

// Clears the frame b + 1 pixels wide, clipped to the plane.
void ClearFrame(TBitPlane& Plane, int32_t b)
{
    const int32_t w = Plane.Width;
    const int32_t h = Plane.Height;
    // With b = 1 and w = 10, columns 0, 1, 8 and 9 are cleared; a plane no wider or higher than 2b
    // + 2 is cleared whole.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x <= b || x >= w - b - 1 || y <= b || y >= h - b - 1)
                Plane.At(x, y) = 0;
}

// One iteration: every pixel at least b from the border gets its value in W from the count of set pixels of the
// plane in its (2b + 1)-square, kept as running column sums.
void MorphIteration(TBitPlane& Plane, TBitPlane& W, int32_t b, bool Dilate, int64_t ErodeBelow, TProgressRec& Progress)
{
    const int32_t w = Plane.Width;
    const int32_t h = Plane.Height;
    const int32_t side = 2 * b + 1;
    if (side > h || side > w)
        return; // no pixel lies b or more from the border
    std::vector<int32_t> columns(static_cast<size_t>(w), 0);
    // Only the first 2b rows are summed here, because the main loop adds row y + b before it uses
    // the sums; at y = b that is row 2b, which completes the window.
    for (int32_t y = 0; y < side - 1; ++y)
        for (int32_t x = 0; x < w; ++x)
            columns[static_cast<size_t>(x)] += Plane.At(x, y);
    for (int32_t y = b; y < h - b; ++y) {
        for (int32_t x = 0; x < w; ++x)
            columns[static_cast<size_t>(x)] += Plane.At(x, y + b);
        int32_t s = 0;
        for (int32_t x = 0; x < side - 1; ++x)
            s += columns[static_cast<size_t>(x)];
        for (int32_t x = b; x < w - b; ++x) {
            s += columns[static_cast<size_t>(x + b)];
            // W is written only where the pixel changes, so it must hold the same pixels as Plane
            // on entry. Plane itself stays unmodified, so earlier results never feed into later
            // counts.
            if (Dilate ? s > 0 : s < ErodeBelow)
                W.At(x, y) = Dilate ? 1 : 0;
            s -= columns[static_cast<size_t>(x - b)];
        }
        // Row y - b leaves the window here, so the next y finds 2b rows summed again.
        for (int32_t x = 0; x < w; ++x)
            columns[static_cast<size_t>(x)] -= Plane.At(x, y - b);
        if (Progress.OnProgress)
            Progress.OnProgress(Progress.Sender, static_cast<int32_t>(static_cast<int64_t>(y) * 100 / h));
    }
}

} // namespace

void CVmorph1bit(TCVBitmap& Bitmap, int32_t Iterations, int32_t Op, int32_t WinSize, bool Invert,
                 const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!kMorph1BitFormats.Contains(Bitmap.GetPixelFormat()) || Bitmap.IsEmpty() || WinSize < 0)
        return;
    const int32_t b = WinSize / 2;
    TBitPlane plane = ReadBits(Bitmap, Invert);
    ClearFrame(plane, b);
    TBitPlane work = plane;
    TProgressRec progress = qm::ProgressPair(OnProgress, Sender);
    // Even windows test erosion against WinSize x WinSize although the square holds (WinSize + 1)^2 pixels.
    const int64_t erodeBelow = int64_t{WinSize} * WinSize;
    for (int32_t i = 0; i < Iterations; ++i) {
        const bool dilate = Op == 1 || Op == 3;
        if (dilate || Op == 2 || Op == 4)
            MorphIteration(plane, work, b, dilate, erodeBelow, progress);
        // Copied rather than swapped, since the next iteration relies on both planes being equal.
        plane.Bits = work.Bits;
        // Turns 3 into 4 and 4 into 3, so the next iteration does the opposite operation.
        if (Op == 3 || Op == 4)
            Op = 7 - Op;
    }
    // With no iterations or an unknown Op, the cleared frame is still written.
    WriteBits(Bitmap, work, Invert);
}

void _CVRemoveIsolatedPixels1Bit(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Color,
                                 int32_t MaxCount)
{
    if (MaxCount == 0 || Bitmap.GetPixelFormat() != cv1g)
        return;
    const qm::TCVClippedRect r = qm::ClipToPicture(Bitmap, x1, y1, x2, y2);
    if (r.IsEmpty())
        return;
    const int32_t selected = Color == 0 ? 0 : 1;
    // One spare cell on each side lets edge pixels add to all nine neighbours without a bounds
    // test.
    const int32_t cols = r.Width() + 2;
    const int32_t rows = r.Y2 - r.Y1 + 2;
    std::vector<uint8_t> counts(static_cast<size_t>(cols) * rows, 0);
    for (int32_t y = r.Y1; y < r.Y2; ++y) {
        const uint8_t* const row = Bitmap.GetRow(y);
        for (int32_t x = r.X1; x < r.X2; ++x) {
            if ((_GetPixelbw(row, static_cast<uint32_t>(x)) != 0 ? 1 : 0) != selected)
                continue;
            const int32_t cx = x - r.X1 + 1;
            const int32_t cy = y - r.Y1 + 1;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    ++counts[static_cast<size_t>(cy + dy) * cols + cx + dx];
        }
        Bitmap.FreeRow(y);
    }
    // Runs only after counting is complete, so changed pixels cannot alter the counts of others.
    for (int32_t y = r.Y1; y < r.Y2; ++y) {
        uint8_t* const row = Bitmap.GetRow(y);
        for (int32_t x = r.X1; x < r.X2; ++x) {
            const int32_t c = counts[static_cast<size_t>(y - r.Y1 + 1) * cols + x - r.X1 + 1];
            // A selected pixel counts itself, so MaxCount 1 removes lone pixels and 2 also removes
            // touching pairs. Pixels of the other colour may pass the test too, but they are
            // rewritten with the value they already have.
            if (c > 0 && c <= MaxCount)
                _SetPixelbw(row, x, 1 - selected);
        }
        Bitmap.FreeRow(y);
    }
}
