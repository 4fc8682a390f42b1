// The median-cut quantiser: a 32 x 32 x 32 colour histogram cut into boxes of least variance, one palette
// entry per box, and a cell-to-box map for lookups.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TBitmap;
class TCVBitmap;

namespace qm {
class TQuantizerSource;
}

// The state of one median cut, made by CreateMedianCutQuantizer and owned by its caller.
class TCVMedianCutState
{
public:
    static constexpr int32_t kSlices = 32; // slices per channel: the top five bits of a byte
    static constexpr int32_t kMaxBoxes = 256;

    // Channels of a box, in the order the cut tries them.
    enum TChannel : int32_t
    {
        chRed,
        chGreen,
        chBlue
    };

    // One box of the colour cube: slices Lower[c] (inclusive) to Upper[c] (exclusive) per channel.
    struct TBox
    {
        double WeightedVariance = 0.0;                           // variance over the picture's pixel count
        std::array<double, 3> Mean{};                            // per channel, in slices
        int64_t Count = 0;                                       // pixels inside
        std::array<std::array<int64_t, kSlices>, 3> Histogram{}; // pixels per slice of each channel
        std::array<int32_t, 3> Lower{};
        std::array<int32_t, 3> Upper{};
    };

    // Builds the histogram of Source, cuts it into at most NCol boxes (at most 256) and writes one colour
    // per box to ColorMap, no further than its end.
    TCVMedianCutState(qm::TQuantizerSource& Source, std::span<TRGB> ColorMap, int32_t NCol);

    // The number of the box whose cell holds Color.
    int32_t FindIndex(const TRGB& Color) const;

    int32_t GetBoxCount() const { return static_cast<int32_t>(FBoxes.size()); }
    const TBox& GetBox(int32_t Index) const { return FBoxes.at(static_cast<size_t>(Index)); }
    int64_t GetPixelCount() const { return FPixelCount; }
    int32_t GetColorCount() const { return FColorCount; }

private:
    static constexpr int32_t kCells = kSlices * kSlices * kSlices;

    static int32_t CellOf(int32_t RedSlice, int32_t GreenSlice, int32_t BlueSlice);
    void BuildHistogram(qm::TQuantizerSource& Source);
    void ComputeStatistics(TBox& Box) const;
    void RebuildFromCells(TBox& Box) const;
    double TrySplit(const TBox& Box, TChannel Channel, TBox& LowerHalf, TBox& UpperHalf) const;
    bool SplitBox(size_t Index);
    void CutBoxes();
    void WritePalette(std::span<TRGB> ColorMap) const;
    void BuildMap();

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int64_t FPixelCount = 0;
    int32_t FColorCount = 0;         // boxes asked for
    std::vector<int64_t> FHistogram; // kCells counts, indexed by CellOf
    std::vector<TBox> FBoxes;
    std::vector<uint8_t> FMap; // kCells box numbers
};

using TCVMedianCutHandle = std::unique_ptr<TCVMedianCutState>;

// The median cut on its own: Source is a TCVBitmap or a class-library TBitmap; ColorMap receives one colour
// per box (at most NCol, at most 256), in box order.
TCVMedianCutHandle CreateMedianCutQuantizer(TCVBitmap& Source, std::span<TRGB> ColorMap, int32_t NCol);
TCVMedianCutHandle CreateMedianCutQuantizer(TBitmap& Source, std::span<TRGB> ColorMap, int32_t NCol);
int32_t MedianCutFindIndex(const TCVMedianCutState& State, const TRGB& Color);
// Releases the state and leaves the handle empty; an empty handle is left as it is.
void FreeMedianCutQuantizer(TCVMedianCutHandle& State);
