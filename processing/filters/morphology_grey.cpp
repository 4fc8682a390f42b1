// Grey-level morphology on 24-bit pictures: the window's extreme grey is found along rows, then down columns, and
// the rows of a pass are shared out to threads in blocks.
#include "processing/filters/morphology.h"

#include "core/base/library_grey.h"
#include "core/bitmap/bitmap.h"
#include "processing/component/rect_rows.h"
#include "processing/parallel/row_blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Rows of the rectangle handed to a thread at once (more for windows reaching further than half of it).
constexpr int32_t kBlockRows = 32;

// A window's pixel wins when its grey strictly beats the best so far, so among equal greys the first in scan
// order keeps the place. A window with nothing beating 0 (255) leaves the pixel its own colour.
template <bool Maximum>
inline bool Beats(int32_t Level, int32_t Best)
{
    return Maximum ? Level > Best : Level < Best;
}

// One source row of a pass: its colours, and for each column the extreme grey of the window's part of this row
// and the first column holding it. The extreme in scan order over a window is the extreme of these row extremes
// found top down, each row's own tie already settled leftmost.
struct TRowExtremes
{
    std::vector<TRGB> Colour;
    std::vector<uint8_t> Level;
    std::vector<int32_t> Column;
};

struct TPassShape
{
    int32_t Cols = 0;
    int32_t Rows = 0;
    int32_t Reach = 0; // the window reaches this many rows and columns either side
};

// The row's extremes over the columns Left .. Right, found pixel by pixel: for the columns near the ends, where
// the window is cut short.
template <bool Maximum>
void ClampedExtreme(const uint8_t* Grey, int32_t x, int32_t Left, int32_t Right, TRowExtremes& Out)
{
    int32_t best = Grey[Left];
    int32_t column = Left;
    for (int32_t wx = Left + 1; wx <= Right; ++wx)
        if (Beats<Maximum>(Grey[wx], best)) {
            best = Grey[wx];
            column = wx;
        }
    Out.Level[static_cast<size_t>(x)] = static_cast<uint8_t>(best);
    Out.Column[static_cast<size_t>(x)] = column;
}

template <bool Maximum>
void RowExtremes(const TRGB* Source, const TPassShape& Shape, const qm::TGreyWeights& Weights,
                 std::vector<uint8_t>& Grey, TRowExtremes& Out)
{
    const int32_t cols = Shape.Cols;
    const int32_t reach = Shape.Reach;
    std::memcpy(Out.Colour.data(), Source, static_cast<size_t>(cols) * sizeof(TRGB));
    Weights.WrappedGreys(Source, Grey.data(), cols);
    const uint8_t* const grey = Grey.data();
    uint8_t* const level = Out.Level.data();
    int32_t* const column = Out.Column.data();
    // Columns whose window lies whole in the row: one offset at a time over all of them, without branches.
    const int32_t first = std::min(reach, cols);
    const int32_t end = std::max(cols - reach, first);
    for (int32_t x = first; x < end; ++x) {
        level[x] = grey[x - reach];
        column[x] = x - reach;
    }
    for (int32_t d = 1 - reach; d <= reach; ++d)
        for (int32_t x = first; x < end; ++x) {
            const bool beats = Beats<Maximum>(grey[x + d], level[x]);
            level[x] = beats ? grey[x + d] : level[x];
            column[x] = beats ? x + d : column[x];
        }
    for (int32_t x = 0; x < first; ++x)
        ClampedExtreme<Maximum>(grey, x, 0, std::min(x + reach, cols - 1), Out);
    for (int32_t x = end; x < cols; ++x)
        ClampedExtreme<Maximum>(grey, x, std::max(x - reach, 0), cols - 1, Out);
}

// The work of one thread: a ring of the row extremes of the window's rows and the per-column winners of one
// output row.
template <bool Maximum>
class TBlockPass
{
public:
    TBlockPass(const std::vector<uint8_t*>& Rows, const qm::TBlockHalos& Halos, const TPassShape& Shape,
               const qm::TGreyWeights& Weights)
        : FRows(Rows), FHalos(Halos), FShape(Shape), FWeights(Weights),
          FRing(static_cast<size_t>(std::min(2 * Shape.Reach + 1, Shape.Rows))), FGrey(static_cast<size_t>(Shape.Cols)),
          FBest(static_cast<size_t>(Shape.Cols)), FFrom(static_cast<size_t>(Shape.Cols))
    {
        for (TRowExtremes& row : FRing) {
            row.Colour.resize(static_cast<size_t>(Shape.Cols));
            row.Level.resize(static_cast<size_t>(Shape.Cols));
            row.Column.resize(static_cast<size_t>(Shape.Cols));
        }
    }

    void operator()(int32_t First, int32_t Last)
    {
        const int32_t reach = FShape.Reach;
        int32_t loaded = std::max(First - reach, 0) - 1;
        for (int32_t y = First; y < Last; ++y) {
            for (; loaded < std::min(y + reach, FShape.Rows - 1);) {
                ++loaded;
                const auto* source = reinterpret_cast<const TRGB*>(FHalos.Row(First, Last, loaded));
                RowExtremes<Maximum>(source, FShape, FWeights, FGrey, Ring(loaded));
            }
            WriteRow(y);
        }
    }

private:
    TRowExtremes& Ring(int32_t y) { return FRing[static_cast<size_t>(y) % FRing.size()]; }

    void WriteRow(int32_t y)
    {
        const auto cols = static_cast<size_t>(FShape.Cols);
        std::fill_n(FBest.data(), cols, Maximum ? 0 : 255);
        std::fill_n(FFrom.data(), cols, -1);
        const int32_t top = std::max(y - FShape.Reach, 0);
        const int32_t bottom = std::min(y + FShape.Reach, FShape.Rows - 1);
        for (int32_t wy = top; wy <= bottom; ++wy) {
            const uint8_t* const levels = Ring(wy).Level.data();
            uint8_t* const best = FBest.data();
            int32_t* const from = FFrom.data();
            for (size_t x = 0; x < cols; ++x) {
                const bool beats = Beats<Maximum>(levels[x], best[x]);
                best[x] = beats ? levels[x] : best[x];
                from[x] = beats ? wy : from[x];
            }
        }
        const TRowExtremes& own = Ring(y);
        auto* const out = reinterpret_cast<TRGB*>(FRows[static_cast<size_t>(y)]);
        for (size_t x = 0; x < cols; ++x) {
            if (FFrom[x] < 0) {
                out[x] = own.Colour[x];
            } else {
                const TRowExtremes& from = Ring(FFrom[x]);
                out[x] = from.Colour[static_cast<size_t>(from.Column[x])];
            }
        }
    }

    const std::vector<uint8_t*>& FRows;
    const qm::TBlockHalos& FHalos;
    TPassShape FShape;
    const qm::TGreyWeights& FWeights;
    std::vector<TRowExtremes> FRing;
    std::vector<uint8_t> FGrey;
    std::vector<uint8_t> FBest;
    std::vector<int32_t> FFrom;
};

enum class TMorphPass : uint8_t
{
    Maximum,
    Minimum,
};

void MorphPass(TCVBitmap& Bitmap, const qm::TCVClippedRect& r, int32_t WinSize, TMorphPass Pass, int32_t PassIndex,
               double Factor, TProgressRec& Progress)
{
    // Windows are clamped to the rectangle, so reaching past its larger side changes nothing.
    const TPassShape shape{r.Width(), r.Y2 - r.Y1, std::min(WinSize, std::max(r.Width(), r.Y2 - r.Y1))};
    std::vector<uint8_t*> rows(static_cast<size_t>(shape.Rows));
    for (int32_t y = 0; y < shape.Rows; ++y)
        rows[static_cast<size_t>(y)] = Bitmap.GetRow(r.Y1 + y) + static_cast<size_t>(r.X1) * sizeof(TRGB);
    const int32_t blockRows = std::max(kBlockRows, 2 * shape.Reach);
    const qm::TBlockHalos halos(rows, static_cast<size_t>(shape.Cols) * sizeof(TRGB), blockRows, shape.Reach);
    const qm::TGreyWeights weights;
    const auto makeWork = [&]() -> qm::TRowBlockWork {
        if (Pass == TMorphPass::Maximum)
            return TBlockPass<true>(rows, halos, shape, weights);
        return TBlockPass<false>(rows, halos, shape, weights);
    };
    std::function<void(int32_t)> report;
    if (Progress.OnProgress)
        report = [&](int32_t y) {
            Progress.OnProgress(Progress.Sender, static_cast<int32_t>((y + 1 + PassIndex * shape.Rows) * Factor));
        };
    qm::RunRowBlocks(shape.Rows, blockRows, int64_t{shape.Cols} * shape.Rows * (2 * shape.Reach + 1), makeWork, report);
}

} // namespace

void _MorphFilter(TCVBitmap& Bitmap, int32_t WinSize, int32_t Op, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || WinSize < 1 || Op < 0 || Op > 3)
        return;
    const qm::TCVClippedRect r = qm::ClipToPicture(Bitmap, x1, y1, x2, y2);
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
    TProgressRec progress = qm::ProgressPair(OnProgress, Sender);
    for (size_t pass = 0; pass < passes.size(); ++pass)
        MorphPass(Bitmap, r, WinSize, passes[pass], static_cast<int32_t>(pass), factor, progress);
}
