// Neighbourhood filters beyond a 3x3 kernel: unsharp sharpening, the sliding-histogram median filter and the
// Wallis local-contrast filter.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qm {

// clamp(trunc(x)) to a byte, without converting a value that lies outside the integer range.
inline uint8_t TruncToByte(double x)
{
    return x <= 0.0 ? 0 : x >= 255.0 ? 255 : static_cast<uint8_t>(x);
}

// The unsharp mask's neighbourhood, one row at a time: per channel, the sums of a (2 HalfWidth + 1)-square
// window clipped to a cv24RGB picture, less the window's part of the pixel's own row and its own column.
class TUnsharpWindow
{
public:
    TUnsharpWindow(TCVBitmap& Bitmap, int32_t HalfWidth);
    // Reads the rows around y and takes the sums of row y. Called for consecutive rows, it reads each row of the
    // picture twice at most, whatever the half-width.
    void LoadRow(int32_t y);
    // The integer mean of pixel x's neighbourhood in channel c (0..2) of the loaded row; 0 when it is empty.
    int64_t Mean(int32_t x, size_t c) const;
    // Channel c of pixel x of the loaded row, as it was read.
    int64_t Value(int32_t x, size_t c) const { return FRow[static_cast<size_t>(x)][c]; }

private:
    using TChannelSums = std::array<int64_t, 3>;
    // Adds row r of the picture to the column sums, or takes it out with a Sign of -1.
    void AddRow(int32_t r, int64_t Sign);

    TCVBitmap& FBitmap;
    int32_t FHalfWidth;
    int32_t FFirstRow = 0;
    int32_t FLastRow = -1;
    std::vector<TChannelSums> FColumns;
    std::vector<TChannelSums> FRow;
    std::vector<TChannelSums> FColumnPrefix;
    std::vector<TChannelSums> FRowPrefix;
};

} // namespace qm

// The mode of the sliding-histogram filter.
enum TCVMedFilType : uint8_t
{
    mfMedianFilter,
    mfSharpen,
    mfEdgeExtract,
};

// The formats each method accepts; the frame converts other pictures first.
inline constexpr TCVPixelFormatSet kSharpenFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kMedianFilterFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kWallisFilterFormats{cv24RGB};

// Unsharp mask over x1 <= x < x2, y1 <= y < y2 (clipped): each channel v becomes clamp(trunc((v - M) x k + v)),
// k = Intensity / 10, M the integer mean of the pixels of the (2h + 1)-square window (h = Neighbourhood div 2,
// clipped to the picture) that lie neither in the pixel's row nor in its column (0 when there are none). Every
// result is computed from the unchanged picture. Progress after each row by the rectangle rule. Only cv24RGB
// pictures change.
void _Sharpen(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Intensity,
              int32_t Neighbourhood, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// The sliding grey-histogram filter over a WinWidth x WinHeight window, in one of three modes. Threshold and
// Sharpness count as clamped to 0 .. 100. Only cv24RGB pictures change, and only when the window holds at least
// two pixels and is no wider and no higher than the picture.
void _CVMedianFilter(TCVBitmap& Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t Brightness, int32_t EdgeGain,
                     int32_t Sharpness, int32_t Threshold, TCVMedFilType FilterType,
                     const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// The Wallis filter on the HSL lightness: each lightness is pulled towards TargetMean (per cent) and its local
// spread towards TargetStdDev, over a window of WinWidth x WinHeight per cent of the picture's smaller side plus
// 29 (at least 21 pixels; sizes above 100 count as 100). Binarize makes the result black and white. Only cv24RGB
// pictures change.
void _CVWallisFilter(TCVBitmap& Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t TargetMean, int32_t TargetStdDev,
                     int32_t Gain, int32_t Forcing, int32_t MaxStdDev, bool Binarize,
                     const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

namespace qm {

// Whether the median filter may find its grey levels by rank in AVX2 registers where the processor has them,
// instead of by the sliding histogram. The bytes are the same either way; tests turn it off to check the
// histogram on any machine.
void AllowVectorMedianLevels(bool allowed);

} // namespace qm
