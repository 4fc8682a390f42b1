// Automatic equalisation with smoothing: the grey histogram of the whole picture is counted by blocks of rows on
// threads, then each block of the rectangle is decided from a ring of its source rows and written in place.
#include "processing/tone/thresholds.h"

#include "core/base/library_grey.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "processing/component/rect_rows.h"
#include "processing/parallel/row_blocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using TLevelTable = std::array<uint8_t, 256>;
// Counts wrap as the statistics histogram's do, so a sum of blocks equals the whole count.
using TGreyCounts = std::array<uint32_t, 256>;

// Rows a thread counts or equalises at once.
constexpr int32_t kBlockRows = 32;

std::vector<uint8_t*> PictureRows(TCVBitmap& Bitmap, int32_t First, int32_t Last)
{
    std::vector<uint8_t*> rows;
    rows.reserve(static_cast<size_t>(std::max(Last - First, 0)));
    for (int32_t y = First; y < Last; ++y)
        rows.push_back(Bitmap.GetRow(y));
    return rows;
}

TGreyCounts GreyHistogram(const std::vector<uint8_t*>& Rows, int32_t Width, const qm::TGreyWeights& Weights)
{
    const auto count = static_cast<int32_t>(Rows.size());
    std::vector<TGreyCounts> blocks(static_cast<size_t>((count + kBlockRows - 1) / kBlockRows), TGreyCounts{});
    const auto makeWork = [&]() -> qm::TRowBlockWork {
        return [&](int32_t First, int32_t Last) {
            TGreyCounts& counts = blocks[static_cast<size_t>(First / kBlockRows)];
            for (int32_t y = First; y < Last; ++y) {
                const auto* const row = reinterpret_cast<const TRGB*>(Rows[static_cast<size_t>(y)]);
                for (int32_t x = 0; x < Width; ++x)
                    ++counts[Weights.Level(row[x])];
            }
        };
    };
    qm::RunRowBlocks(count, kBlockRows, int64_t{Width} * count, makeWork, {});
    TGreyCounts sum{};
    for (const TGreyCounts& block : blocks)
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += block[i];
    return sum;
}

// The output range of each grey level when the grey histogram of the whole picture is spread evenly: a level
// whose pixels fill several output levels gets Low < High.
struct TEqualisedLevels
{
    TLevelTable Low{};
    TLevelTable High{};
};

TEqualisedLevels EqualisedLevels(const TGreyCounts& Histogram, int32_t Width, int32_t Height)
{
    const double share = static_cast<double>(Width) * Height / 256;
    TEqualisedLevels levels;
    int64_t out = 0;
    double acc = 0;
    for (size_t i = 0; i < 256; ++i) {
        levels.Low[i] = blimit64(out);
        acc += Histogram[i];
        while (acc > share) {
            acc -= share;
            ++out;
        }
        levels.High[i] = blimit64(out);
    }
    return levels;
}

TRGB EqualisedPixel(const TEqualisedLevels& Levels, const qm::TGreyWeights& Weights, const TRGB& Pixel,
                    const TRGB& Mean)
{
    const TLevelTable& low = Levels.Low;
    const TLevelTable& high = Levels.High;
    const uint8_t g = Weights.Level(Pixel);
    const uint8_t gm = Weights.Level(Mean);
    if (low[g] == high[g] || gm < low[g])
        return CreateRGB(low[Pixel.r], low[Pixel.g], low[Pixel.b]);
    if (gm > high[g])
        return CreateRGB(high[Pixel.r], high[Pixel.g], high[Pixel.b]);
    return Mean;
}

// What every block of the equalising pass reads: the picture's rows, the rectangle, the copies of the rows at
// block boundaries and the level tables.
struct TEqualisePass
{
    const std::vector<uint8_t*>& Rows; // every row of the picture
    qm::TCVClippedRect Rect;
    int32_t Width;
    const qm::TBlockHalos& Halos; // for the rectangle's rows, counted from its first
    const TEqualisedLevels& Levels;
    const qm::TGreyWeights& Weights;
};

// The work of one thread: a ring of the three source rows around the row being written, and their column sums.
class TEqualiseBlocks
{
public:
    explicit TEqualiseBlocks(const TEqualisePass& Pass)
        : FPass(Pass), FColumns(static_cast<size_t>(Pass.Width) * 3)
    {
        for (std::vector<TRGB>& row : FRing)
            row.resize(static_cast<size_t>(Pass.Width));
    }

    // Rows First .. Last - 1 of the rectangle, counted from its first.
    void operator()(int32_t First, int32_t Last)
    {
        // The picture's first and last rows stand in for the rows beyond them.
        const int32_t lastRow = static_cast<int32_t>(FPass.Rows.size()) - 1;
        int32_t loaded = std::max(FPass.Rect.Y1 + First - 1, 0) - 1;
        for (int32_t y = First; y < Last; ++y) {
            const int32_t row = FPass.Rect.Y1 + y;
            for (; loaded < std::min(row + 1, lastRow);)
                Load(++loaded, First, Last);
            WriteRow(Slot(std::max(row - 1, 0)), Slot(row), Slot(std::min(row + 1, lastRow)),
                     reinterpret_cast<TRGB*>(FPass.Rows[static_cast<size_t>(row)]));
        }
    }

private:
    std::vector<TRGB>& Slot(int32_t Row) { return FRing[static_cast<size_t>(Row) % FRing.size()]; }

    // Copies picture row Row as it was before the pass into its ring slot; rows are loaded in order, each
    // before the pass writes it.
    void Load(int32_t Row, int32_t First, int32_t Last)
    {
        const int32_t inRect = Row - FPass.Rect.Y1;
        const uint8_t* source = inRect >= 0 && inRect < FPass.Rect.Y2 - FPass.Rect.Y1
                                    ? FPass.Halos.Row(First, Last, inRect)
                                    : FPass.Rows[static_cast<size_t>(Row)]; // outside the rectangle: unchanged
        std::memcpy(Slot(Row).data(), source, static_cast<size_t>(FPass.Width) * sizeof(TRGB));
    }

    void WriteRow(const std::vector<TRGB>& Above, const std::vector<TRGB>& Row, const std::vector<TRGB>& Below,
                  TRGB* Out)
    {
        const int32_t first = std::max(FPass.Rect.X1 - 1, 0);
        const int32_t end = std::min(FPass.Rect.X2 + 1, FPass.Width);
        for (int32_t x = first; x < end; ++x) {
            const auto i = static_cast<size_t>(x);
            FColumns[3 * i] = static_cast<uint16_t>(Above[i].r + Row[i].r + Below[i].r);
            FColumns[3 * i + 1] = static_cast<uint16_t>(Above[i].g + Row[i].g + Below[i].g);
            FColumns[3 * i + 2] = static_cast<uint16_t>(Above[i].b + Row[i].b + Below[i].b);
        }
        const int32_t last = FPass.Width - 1;
        for (int32_t x = FPass.Rect.X1; x < FPass.Rect.X2; ++x) {
            const size_t left = 3 * static_cast<size_t>(std::max(x - 1, 0));
            const size_t centre = 3 * static_cast<size_t>(x);
            const size_t right = 3 * static_cast<size_t>(std::min(x + 1, last));
            const auto mean = [&](size_t c) {
                return static_cast<uint8_t>((FColumns[left + c] + FColumns[centre + c] + FColumns[right + c]) / 9);
            };
            Out[x] = EqualisedPixel(FPass.Levels, FPass.Weights, Row[static_cast<size_t>(x)],
                                    CreateRGB(mean(0), mean(1), mean(2)));
        }
    }

    const TEqualisePass& FPass;
    std::array<std::vector<TRGB>, 3> FRing;
    std::vector<uint16_t> FColumns; // red, green and blue sums of the three rows, a column at a time
};

} // namespace

void _HistAutoEqualize(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (!kThresholdFormats.Contains(Bitmap.GetPixelFormat()) || Bitmap.IsEmpty())
        return;
    const qm::TCVClippedRect rect = qm::ClipToPicture(Bitmap, x1, y1, x2, y2);
    if (rect.IsEmpty())
        return;
    const int32_t width = Bitmap.GetWidth();
    const std::vector<uint8_t*> rows = PictureRows(Bitmap, 0, Bitmap.GetHeight());
    const qm::TGreyWeights weights;
    const TEqualisedLevels levels =
        EqualisedLevels(GreyHistogram(rows, width, weights), width, Bitmap.GetHeight());
    const std::vector<uint8_t*> rectRows(rows.begin() + rect.Y1, rows.begin() + rect.Y2);
    const qm::TBlockHalos halos(rectRows, static_cast<size_t>(width) * sizeof(TRGB), kBlockRows, 1);
    const TEqualisePass pass{rows, rect, width, halos, levels, weights};
    TProgressRec progress = qm::ProgressPair(OnProgress, Sender);
    qm::BeginRowProgress(progress, rect.Y1, rect.Y2 - 1);
    std::function<void(int32_t)> report;
    if (OnProgress)
        report = [&](int32_t y) { qm::ReportRowDone(progress, rect.Y1 + y, rect.Y1); };
    qm::RunRowBlocks(
        rect.Y2 - rect.Y1, kBlockRows, int64_t{rect.Width()} * (rect.Y2 - rect.Y1),
        [&]() -> qm::TRowBlockWork { return TEqualiseBlocks(pass); }, report);
}
