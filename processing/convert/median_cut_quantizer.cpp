// The median-cut quantiser: histogram, box statistics, variance-driven cuts, the palette and the cell map.
#include "processing/convert/median_cut_quantizer.h"

#include "core/base/numeric.h"
#include "processing/convert/quantizer_source.h"

#include <algorithm>

namespace {

// The score of a channel that cannot be cut; any real cut scores far below it.
constexpr double kCannotSplit = 17523.6;

constexpr int32_t kSliceShift = 3; // a byte's slice is its top five bits

} // namespace

TCVMedianCutState::TCVMedianCutState(qm::TQuantizerSource& Source, std::span<TRGB> ColorMap, int32_t NCol)
    : FWidth(Source.Width()), FHeight(Source.Height()), FPixelCount(Source.PixelCount()), FColorCount(NCol)
{
    BuildHistogram(Source);
    CutBoxes();
    WritePalette(ColorMap);
    BuildMap();
}

int32_t TCVMedianCutState::CellOf(int32_t RedSlice, int32_t GreenSlice, int32_t BlueSlice)
{
    return (RedSlice * kSlices + GreenSlice) * kSlices + BlueSlice;
}

// Every pixel counts in its cell and in the first box, which spans the whole cube.
void TCVMedianCutState::BuildHistogram(qm::TQuantizerSource& Source)
{
    FHistogram.assign(kCells, 0);
    TBox first;
    first.Lower = {0, 0, 0};
    first.Upper = {kSlices, kSlices, kSlices};
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* p = Source.Row(y);
        for (int32_t x = 0; x < FWidth; ++x, p += 3) {
            const int32_t b = p[0] >> kSliceShift;
            const int32_t g = p[1] >> kSliceShift;
            const int32_t r = p[2] >> kSliceShift;
            ++FHistogram[static_cast<size_t>(CellOf(r, g, b))];
            ++first.Histogram[chRed][static_cast<size_t>(r)];
            ++first.Histogram[chGreen][static_cast<size_t>(g)];
            ++first.Histogram[chBlue][static_cast<size_t>(b)];
        }
    }
    first.Count = FPixelCount;
    ComputeStatistics(first);
    FBoxes.clear();
    FBoxes.push_back(first);
}

// Means per channel, and the box's variance summed over the channels and weighted by its share of the picture.
void TCVMedianCutState::ComputeStatistics(TBox& Box) const
{
    const auto count = static_cast<double>(Box.Count);
    double variance = 0.0;
    for (int32_t c = chRed; c <= chBlue; ++c) {
        const auto& h = Box.Histogram[static_cast<size_t>(c)];
        int64_t sum = 0;
        int64_t sumOfSquares = 0;
        for (int32_t s = Box.Lower[c]; s < Box.Upper[c]; ++s) {
            sum += s * h[static_cast<size_t>(s)];
            sumOfSquares += static_cast<int64_t>(s) * s * h[static_cast<size_t>(s)];
        }
        const double mean = Box.Count > 0 ? static_cast<double>(sum) / count : 0.0;
        Box.Mean[static_cast<size_t>(c)] = mean;
        variance += static_cast<double>(sumOfSquares) - mean * mean * count;
    }
    Box.WeightedVariance = Box.Count > 0 && FPixelCount > 0 ? variance / static_cast<double>(FPixelCount) : 0.0;
}

// Recounts a box from the cells inside its bounds, then shrinks the bounds to the slices that hold pixels.
void TCVMedianCutState::RebuildFromCells(TBox& Box) const
{
    for (auto& h : Box.Histogram)
        h.fill(0);
    Box.Count = 0;
    for (int32_t r = Box.Lower[chRed]; r < Box.Upper[chRed]; ++r)
        for (int32_t g = Box.Lower[chGreen]; g < Box.Upper[chGreen]; ++g)
            for (int32_t b = Box.Lower[chBlue]; b < Box.Upper[chBlue]; ++b) {
                const int64_t v = FHistogram[static_cast<size_t>(CellOf(r, g, b))];
                Box.Histogram[chRed][static_cast<size_t>(r)] += v;
                Box.Histogram[chGreen][static_cast<size_t>(g)] += v;
                Box.Histogram[chBlue][static_cast<size_t>(b)] += v;
                Box.Count += v;
            }
    if (Box.Count == 0)
        return;
    for (size_t c = 0; c < 3; ++c) {
        const auto& h = Box.Histogram[c];
        int32_t lo = Box.Lower[c];
        int32_t hi = Box.Upper[c];
        while (h[static_cast<size_t>(lo)] == 0)
            ++lo;
        while (h[static_cast<size_t>(hi - 1)] == 0)
            --hi;
        Box.Lower[c] = lo;
        Box.Upper[c] = hi;
    }
}

// Looks for the best cut of one channel between the midpoints either side of its mean; on success fills both
// halves and returns the sum of their weighted variances, otherwise kCannotSplit.
double TCVMedianCutState::TrySplit(const TBox& Box, TChannel Channel, TBox& LowerHalf, TBox& UpperHalf) const
{
    const int32_t lower = Box.Lower[Channel];
    const int32_t upper = Box.Upper[Channel];
    if (upper - lower <= 1)
        return kCannotSplit;
    const auto& h = Box.Histogram[Channel];
    const double mean = Box.Mean[Channel];
    const int64_t boxCount = Box.Count;
    const int32_t start = qm::RoundToInt32((lower + mean) / 2.0);
    // The rounded midpoint may land on the upper bound itself; no pixel of the box lies there, so the count
    // has reached the box count before it and stopping one slice earlier changes nothing.
    const int32_t end = std::min(qm::RoundToInt32((mean + upper) / 2.0), upper - 1);

    int64_t count = 0;
    for (int32_t s = lower; s < start; ++s)
        count += h[static_cast<size_t>(s)];
    double runningSum = 0.0;
    double bestScore = 0.0;
    int32_t cut = -1;
    for (int32_t s = start; s <= end; ++s) {
        count += h[static_cast<size_t>(s)];
        if (count >= boxCount)
            break;
        runningSum += static_cast<double>(h[static_cast<size_t>(s)] * s) / static_cast<double>(boxCount);
        const double d = mean - runningSum;
        const double score = static_cast<double>(count) / static_cast<double>(boxCount - count) * (d * d);
        if (score > bestScore) {
            bestScore = score;
            cut = s;
        }
    }
    if (cut < 0)
        return kCannotSplit;

    LowerHalf = Box;
    LowerHalf.Upper[Channel] = cut + 1;
    UpperHalf = Box;
    UpperHalf.Lower[Channel] = cut + 1;
    RebuildFromCells(LowerHalf);
    RebuildFromCells(UpperHalf);
    if (LowerHalf.Count == 0 || UpperHalf.Count == 0)
        return kCannotSplit;
    ComputeStatistics(LowerHalf);
    ComputeStatistics(UpperHalf);
    return LowerHalf.WeightedVariance + UpperHalf.WeightedVariance;
}

// Cuts box Index along the channel whose halves have the least variance (red, then green, then blue on ties);
// a box that cannot be cut gets variance 0 so that it is not chosen again.
bool TCVMedianCutState::SplitBox(size_t Index)
{
    double bestScore = kCannotSplit;
    TBox bestLower;
    TBox bestUpper;
    TBox lowerHalf;
    TBox upperHalf;
    for (int32_t c = chRed; c <= chBlue; ++c) {
        const double score = TrySplit(FBoxes[Index], static_cast<TChannel>(c), lowerHalf, upperHalf);
        if (score < bestScore) {
            bestScore = score;
            bestLower = lowerHalf;
            bestUpper = upperHalf;
        }
    }
    if (!(bestScore < kCannotSplit)) {
        FBoxes[Index].WeightedVariance = 0.0;
        return false;
    }
    FBoxes[Index] = bestLower;
    FBoxes.push_back(bestUpper);
    return true;
}

// Splits the box of largest positive variance (the first on ties) until enough boxes exist or none can be cut.
void TCVMedianCutState::CutBoxes()
{
    const auto wanted = static_cast<size_t>(std::clamp(FColorCount, 1, kMaxBoxes));
    while (FBoxes.size() < wanted) {
        size_t chosen = FBoxes.size();
        double largest = 0.0;
        for (size_t i = 0; i < FBoxes.size(); ++i)
            if (FBoxes[i].WeightedVariance > largest) {
                largest = FBoxes[i].WeightedVariance;
                chosen = i;
            }
        if (chosen == FBoxes.size())
            break;
        SplitBox(chosen);
    }
}

// Entry i is box i's mean colour, each channel's mean rounded to a slice and scaled back to a byte.
void TCVMedianCutState::WritePalette(std::span<TRGB> ColorMap) const
{
    const size_t n = std::min({FBoxes.size(), ColorMap.size(), static_cast<size_t>(std::max(FColorCount, 0))});
    for (size_t i = 0; i < n; ++i) {
        const auto& mean = FBoxes[i].Mean;
        const auto level = [&](TChannel c) { return static_cast<uint8_t>(qm::RoundToInt32(mean[c]) << kSliceShift); };
        ColorMap[i] = TRGB{level(chBlue), level(chGreen), level(chRed)};
    }
}

// Every cell inside a box maps to that box (a later box wins where bounds overlap); the rest map to 0.
void TCVMedianCutState::BuildMap()
{
    FMap.assign(kCells, 0);
    for (size_t i = 0; i < FBoxes.size(); ++i) {
        const TBox& box = FBoxes[i];
        for (int32_t r = box.Lower[chRed]; r < box.Upper[chRed]; ++r)
            for (int32_t g = box.Lower[chGreen]; g < box.Upper[chGreen]; ++g)
                for (int32_t b = box.Lower[chBlue]; b < box.Upper[chBlue]; ++b)
                    FMap[static_cast<size_t>(CellOf(r, g, b))] = static_cast<uint8_t>(i);
    }
}

int32_t TCVMedianCutState::FindIndex(const TRGB& Color) const
{
    return FMap[static_cast<size_t>(CellOf(Color.r >> kSliceShift, Color.g >> kSliceShift, Color.b >> kSliceShift))];
}

TCVMedianCutHandle CreateMedianCutQuantizer(TCVBitmap& Source, std::span<TRGB> ColorMap, int32_t NCol)
{
    const auto rows = qm::MakeQuantizerSource(Source);
    return std::make_unique<TCVMedianCutState>(*rows, ColorMap, NCol);
}

TCVMedianCutHandle CreateMedianCutQuantizer(TBitmap& Source, std::span<TRGB> ColorMap, int32_t NCol)
{
    const auto rows = qm::MakeQuantizerSource(Source);
    return std::make_unique<TCVMedianCutState>(*rows, ColorMap, NCol);
}

int32_t MedianCutFindIndex(const TCVMedianCutState& State, const TRGB& Color)
{
    return State.FindIndex(Color);
}

void FreeMedianCutQuantizer(TCVMedianCutHandle& State)
{
    State.reset();
}
