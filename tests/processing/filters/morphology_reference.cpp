// The earlier grey-level morphology: whole-rectangle colour and grey copies, then a full window search per pixel.
#include "morphology_reference.h"

#include "core/bitmap/bitmap.h"
#include "processing/component/rect_rows.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qm::test::reference {
namespace {

enum class TMorphPass : uint8_t
{
    Maximum,
    Minimum,
};

struct TMorphSource
{
    std::vector<uint8_t> Grey;
    std::vector<TRGB> Colour;
};

void CopyRect(TCVBitmap& Bitmap, const TCVClippedRect& r, TMorphSource& Source)
{
    const int32_t cols = r.Width();
    Source.Grey.resize(static_cast<size_t>(cols) * (r.Y2 - r.Y1));
    Source.Colour.resize(Source.Grey.size());
    for (int32_t y = r.Y1; y < r.Y2; ++y) {
        const TRGB* const row = reinterpret_cast<const TRGB*>(Bitmap.GetRow(y));
        const size_t base = static_cast<size_t>(y - r.Y1) * cols;
        for (int32_t x = 0; x < cols; ++x) {
            const TRGB c = row[r.X1 + x];
            Source.Colour[base + x] = c;
            Source.Grey[base + x] = static_cast<uint8_t>(LibraryGrey(c));
        }
        Bitmap.FreeRow(y);
    }
}

void MorphPass(TCVBitmap& Bitmap, const TCVClippedRect& r, int32_t WinSize, TMorphPass Pass, int32_t PassIndex,
               double Factor, TProgressRec& Progress)
{
    TMorphSource source;
    CopyRect(Bitmap, r, source);
    const int32_t cols = r.Width();
    const int32_t rows = r.Y2 - r.Y1;
    const bool maximum = Pass == TMorphPass::Maximum;
    for (int32_t y = 0; y < rows; ++y) {
        TRGB* const row = reinterpret_cast<TRGB*>(Bitmap.GetRow(r.Y1 + y));
        const int32_t top = std::max(y - WinSize, 0);
        const int32_t bottom = std::min(y + WinSize, rows - 1);
        for (int32_t x = 0; x < cols; ++x) {
            const int32_t left = std::max(x - WinSize, 0);
            const int32_t right = std::min(x + WinSize, cols - 1);
            int32_t best = maximum ? 0 : 255;
            size_t chosen = static_cast<size_t>(y) * cols + x;
            for (int32_t wy = top; wy <= bottom; ++wy) {
                const size_t base = static_cast<size_t>(wy) * cols;
                for (int32_t wx = left; wx <= right; ++wx) {
                    const int32_t level = source.Grey[base + wx];
                    if (maximum ? level > best : level < best) {
                        best = level;
                        chosen = base + wx;
                    }
                }
            }
            row[r.X1 + x] = source.Colour[chosen];
        }
        Bitmap.FreeRow(r.Y1 + y);
        if (Progress.OnProgress)
            Progress.OnProgress(Progress.Sender, static_cast<int32_t>((y + 1 + PassIndex * rows) * Factor));
    }
}

} // namespace

void MorphFilter(TCVBitmap& Bitmap, int32_t WinSize, int32_t Op, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || WinSize < 1 || Op < 0 || Op > 3)
        return;
    const TCVClippedRect r = ClipToPicture(Bitmap, x1, y1, x2, y2);
    if (r.IsEmpty())
        return;
    std::vector<TMorphPass> passes;
    switch (Op) {
    case 0:
        passes = {TMorphPass::Maximum};
        break;
    case 1:
        passes = {TMorphPass::Minimum};
        break;
    case 2:
        passes = {TMorphPass::Minimum, TMorphPass::Maximum};
        break;
    default:
        passes = {TMorphPass::Maximum, TMorphPass::Minimum};
        break;
    }
    double factor = 100.0 / ((r.Y2 - 1 - r.Y1) + 0.5);
    if (passes.size() == 2)
        factor /= 2.0;
    TProgressRec progress = ProgressPair(OnProgress, Sender);
    for (size_t pass = 0; pass < passes.size(); ++pass)
        MorphPass(Bitmap, r, WinSize, passes[pass], static_cast<int32_t>(pass), factor, progress);
}

} // namespace qm::test::reference
