// Automatic equalisation with smoothing: the grey histogram of the whole picture is counted by blocks of rows on
// threads, then each block of the rectangle is decided from a ring of its source rows and written in place.
#include "processing/tone/thresholds.h"

#include "core/base/library_grey.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/cpu_features.h"
#include "processing/component/rect_rows.h"
#include "processing/parallel/row_bands.h"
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

TGreyCounts GreyHistogram(const std::vector<uint8_t*>& Rows, int32_t Width, const qm::TGreyWeights& Weights)
{
    const auto count = static_cast<int32_t>(Rows.size());
    std::vector<TGreyCounts> blocks(static_cast<size_t>((count + kBlockRows - 1) / kBlockRows), TGreyCounts{});
    const auto makeWork = [&]() -> qm::TRowBlockWork {
        return [&, greys = std::vector<uint8_t>(static_cast<size_t>(Width))](int32_t First, int32_t Last) mutable {
            TGreyCounts& counts = blocks[static_cast<size_t>(First / kBlockRows)];
            for (int32_t y = First; y < Last; ++y) {
                Weights.LevelGreys(reinterpret_cast<const TRGB*>(Rows[static_cast<size_t>(y)]), greys.data(), Width);
                for (const uint8_t g : greys)
                    ++counts[g];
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

// A pixel whose level's span is a single output level, or whose mean's grey lies below the span, maps each
// channel through the span's low ends; a mean above the span maps them through the high ends; a mean inside it
// replaces the pixel.
TRGB EqualisedPixel(const TEqualisedLevels& Levels, const TRGB& Pixel, uint8_t Grey, const TRGB& Mean, uint8_t MeanGrey)
{
    const uint8_t low = Levels.Low[Grey];
    const uint8_t high = Levels.High[Grey];
    const bool toLow = low == high || MeanGrey < low;
    const bool keepMean = !toLow && MeanGrey <= high;
    const TLevelTable& table = toLow ? Levels.Low : Levels.High;
    return keepMean ? Mean : CreateRGB(table[Pixel.r], table[Pixel.g], table[Pixel.b]);
}

// The sums of three rows' bytes from K0 to K1, and the means of three sums 3 bytes apart (one channel of three
// neighbouring columns) from M0 to M1 into Means (from M0 on). Byte by byte, so that the loops vectorise; built
// twice, for the baseline processor and for AVX2, and chosen at run time.
struct TMeanLoops
{
    void (*Sums)(const uint8_t* Above, const uint8_t* Row, const uint8_t* Below, uint16_t* Sums, size_t K0, size_t K1);
    void (*Means)(const uint16_t* Sums, uint8_t* Means, size_t M0, size_t M1);
};

[[gnu::always_inline]] inline void SumRows(const uint8_t* Above, const uint8_t* Row, const uint8_t* Below,
                                           uint16_t* Sums, size_t K0, size_t K1)
{
    for (size_t k = K0; k < K1; ++k)
        Sums[k] = static_cast<uint16_t>(Above[k] + Row[k] + Below[k]);
}

[[gnu::always_inline]] inline void MeanSums(const uint16_t* Sums, uint8_t* Means, size_t M0, size_t M1)
{
    for (size_t k = M0; k < M1; ++k)
        Means[k - M0] = static_cast<uint8_t>((Sums[k - 3] + Sums[k] + Sums[k + 3]) / 9);
}

void SumRowsPlain(const uint8_t* Above, const uint8_t* Row, const uint8_t* Below, uint16_t* Sums, size_t K0, size_t K1)
{
    SumRows(Above, Row, Below, Sums, K0, K1);
}

void MeanSumsPlain(const uint16_t* Sums, uint8_t* Means, size_t M0, size_t M1)
{
    MeanSums(Sums, Means, M0, M1);
}

[[gnu::target("avx2")]] void SumRowsAvx2(const uint8_t* Above, const uint8_t* Row, const uint8_t* Below, uint16_t* Sums,
                                         size_t K0, size_t K1)
{
    SumRows(Above, Row, Below, Sums, K0, K1);
}

[[gnu::target("avx2")]] void MeanSumsAvx2(const uint16_t* Sums, uint8_t* Means, size_t M0, size_t M1)
{
    MeanSums(Sums, Means, M0, M1);
}

const TMeanLoops& MeanLoops()
{
    static const TMeanLoops loops =
        qm::CpuHasAvx2() ? TMeanLoops{SumRowsAvx2, MeanSumsAvx2} : TMeanLoops{SumRowsPlain, MeanSumsPlain};
    return loops;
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
        : FPass(Pass), FColumns(static_cast<size_t>(Pass.Width) * 3), FMeans(static_cast<size_t>(Pass.Rect.Width())),
          FGreys(FMeans.size()), FMeanGreys(FMeans.size())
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
        const int32_t x1 = FPass.Rect.X1;
        const int32_t x2 = FPass.Rect.X2;
        const int32_t last = FPass.Width - 1;
        // The column sums of the three rows from column x1 - 1 to x2, then the means of three neighbouring sums.
        const auto* const above = reinterpret_cast<const uint8_t*>(Above.data());
        const auto* const row = reinterpret_cast<const uint8_t*>(Row.data());
        const auto* const below = reinterpret_cast<const uint8_t*>(Below.data());
        uint16_t* const sums = FColumns.data();
        const size_t sumsEnd = 3 * static_cast<size_t>(std::min(x2 + 1, last + 1));
        const TMeanLoops& loops = MeanLoops();
        loops.Sums(above, row, below, sums, 3 * static_cast<size_t>(std::max(x1 - 1, 0)), sumsEnd);
        auto* const means = reinterpret_cast<uint8_t*>(FMeans.data()); // from column x1
        const size_t from = 3 * static_cast<size_t>(x1);
        const auto meanAt = [&](int32_t x) {
            const size_t left = 3 * static_cast<size_t>(std::max(x - 1, 0));
            const size_t centre = 3 * static_cast<size_t>(x);
            const size_t right = 3 * static_cast<size_t>(std::min(x + 1, last));
            for (size_t c = 0; c < 3; ++c)
                means[centre + c - from] =
                    static_cast<uint8_t>((sums[left + c] + sums[centre + c] + sums[right + c]) / 9);
        };
        // Columns with both neighbours in the row; the picture's first and last column count themselves again.
        const int32_t inner = std::max(x1, 1);
        const int32_t innerEnd = std::max(std::min(x2, last), inner);
        loops.Means(sums, means + 3 * static_cast<size_t>(inner) - from, 3 * static_cast<size_t>(inner),
                    3 * static_cast<size_t>(innerEnd));
        for (int32_t x = x1; x < inner; ++x)
            meanAt(x);
        for (int32_t x = innerEnd; x < x2; ++x)
            meanAt(x);
        const int32_t cols = x2 - x1;
        const TRGB* const pixels = Row.data() + x1;
        FPass.Weights.LevelGreys(pixels, FGreys.data(), cols);
        FPass.Weights.LevelGreys(FMeans.data(), FMeanGreys.data(), cols);
        for (size_t i = 0; i < static_cast<size_t>(cols); ++i)
            Out[static_cast<size_t>(x1) + i] =
                EqualisedPixel(FPass.Levels, pixels[i], FGreys[i], FMeans[i], FMeanGreys[i]);
    }

    const TEqualisePass& FPass;
    std::array<std::vector<TRGB>, 3> FRing;
    std::vector<uint16_t> FColumns; // red, green and blue sums of the three rows, a column at a time
    std::vector<TRGB> FMeans;       // for the rectangle's columns of the row being written
    std::vector<uint8_t> FGreys;
    std::vector<uint8_t> FMeanGreys;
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
    const std::vector<uint8_t*> rows = qm::PictureRows(Bitmap);
    const qm::TGreyWeights weights;
    const TEqualisedLevels levels = EqualisedLevels(GreyHistogram(rows, width, weights), width, Bitmap.GetHeight());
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
