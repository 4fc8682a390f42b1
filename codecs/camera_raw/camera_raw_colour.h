// The stages that turn the decoded sensor samples of the working picture into the output picture: black
// subtraction and white balance, the processing of three-layer sensors that replaces it, the interpolation of the
// colours a filtered sensor did not measure, the conversion to RGB with the brightness channel and its histogram,
// the output through a gamma curve with an automatic white point, and the upright turn of 45-degree pictures.
#pragma once

#include "codecs/camera_raw/camera_raw_internal.h"

#include <cstdint>
#include <span>

class TCVBitmap;

namespace qm::camera_raw {

// Entries of the output curve, one per value of the brightness channel.
inline constexpr int32_t kCurveEntries = 65536;
// The output curve: its size is part of the type, as every brightness value indexes it.
using TOutputCurve = std::span<double, kCurveEntries>;

// Takes the black level off WhiteLevel and off every non-zero sample and scales the channels by the multipliers:
// the automatic ones (mean of each channel's unsaturated samples), the camera's (from its white samples, or its
// stated red and blue) or those identification set; without a matrix, red and blue also by the manual factors.
// A channel with no usable sample keeps its multiplier.
void apply_white_balance(TCVRawState& State);

// The three-layer sensor's processing in place of the white balance: sharpening with the layers' cross terms, red
// against a Gaussian average, a clamp to the neighbours, hue smoothing, the colour transform and chroma smoothing
// at quarter scale. Raises ": Out of memory in foveon_interpolate()" when its buffers cannot be had.
void foveon_interpolate(TCVRawState& State);
// Its steps, in the order it runs them.
void foveon_sharpen(TCVRawState& State);
void foveon_smooth_red(TCVRawState& State);
void foveon_clamp_to_neighbours(TCVRawState& State);
void foveon_smooth_hue(TCVRawState& State);
void foveon_transform(TCVRawState& State);
void foveon_smooth_chroma(TCVRawState& State);

// Fills each pixel's unmeasured colours with the weighted mean of that colour in its eight neighbours (edge
// neighbours count twice); the outermost rows and columns are left as they are.
void bilinear_interpolate(TCVRawState& State);

// Converts the channels to red, green and blue (matrix, one colour or the mean of two greens) within the trimmed
// picture, puts each pixel's brightness into channel 3 and counts it into Histogram.
void to_rgb_with_matrix(TCVRawState& State);

// The output: the white point from the histogram, the gamma curve into Curve, and the trimmed picture repeated
// XMag times across and YMag times down into Bitmap (cv48RGB or cv24RGB). The working picture is freed. Raise
// ": Out of memory in write_ppm16()" or "... write_ppm()" when the bitmap cannot be allocated.
void write_ppm16(TCVRawState& State, TCVBitmap& Bitmap, TOutputCurve Curve);
void write_ppm(TCVRawState& State, TCVBitmap& Bitmap, TOutputCurve Curve);

// Turns a picture taken on a 45-degree grid (24- or 48-bit) upright, using the black corners of its first row to
// find the diagonal. The last row of the turned picture is black. A picture whose first row has no diagonal to
// follow is left as it is.
void unrotate_diagonal(TCVBitmap& Bitmap);

// The value curve Curve (values c(1) .. c(n)) gives for I, continued odd-symmetrically below 0 and one step past
// its end beyond it.
int32_t foveon_curve_lookup(int32_t I, std::span<const int16_t> Curve);
// The three-layer processing's curves 1 to 5.
std::span<const int16_t> foveon_curve(int32_t Number);

} // namespace qm::camera_raw
