// What the DICOM reader's parts share: the attributes taken from the data set, the frame decoders and the grey
// tone steps.
#pragma once

#include "core/base/defs.h"

#include <cstdint>
#include <string>
#include <vector>

class TStream;
class TCVBitmap;
class TIOParamsVals;

namespace qm::dicom {

inline constexpr const char* kBigEndianSyntax = "1.2.840.10008.1.2.2";
inline constexpr const char* kBaselineJpegSyntax = "1.2.840.10008.1.2.4.50";
inline constexpr const char* kRunLengthSyntax = "1.2.840.10008.1.2.5";
inline constexpr const char* kLosslessJpegSyntax = "1.2.840.10008.1.2.4.70";
inline constexpr const char* kLosslessJpegAnyPredictorSyntax = "1.2.840.10008.1.2.4.57";

// The picture attributes of the data set, with their defaults.
struct TImageAttributes
{
    bool LittleEndian = true;
    std::string TransferSyntax;
    int32_t SamplesPerPixel = 1;
    std::string Photometric;
    int32_t PlanarConfiguration = 0;
    int32_t NumberOfFrames = 1;
    int32_t PixelRepresentation = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t BitsAllocated = 0;
    int32_t BitsStored = 0;
    double WindowCentre = -1;
    double WindowWidth = -1;
    double RescaleIntercept = 0;
    double RescaleSlope = 1;
};

// The pixel data element: where its value starts, its length (0xFFFFFFFF when encapsulated) and the frame wanted.
struct TPixelData
{
    int64_t Start = 0;
    uint32_t Length = 0;
    int32_t Frame = 0;
};

// Decodes the frame into Bitmap by the transfer syntax; the abort flag on failure.
void DecodePixelData(TStream* Stream, const TImageAttributes& A, const TPixelData& P, TCVBitmap& Bitmap,
                     TProgressRec& Progress);

// The grey tone steps of a cv8g or cv16g frame: rescale, window and lift negative values, stretch to the full
// range, then invert for MONOCHROME1.
void RescaleGrey(TCVBitmap& Bitmap, const TImageAttributes& A);
void InvertMonochrome1(TCVBitmap& Bitmap, const TImageAttributes& A);

// The tone arithmetic over one frame's samples (read as signed when Signed), M the largest stored value.
// Exposed for its table tests.
std::vector<int64_t> RescaleSamples(const std::vector<int64_t>& Samples, const TImageAttributes& A, int64_t M);

} // namespace qm::dicom
