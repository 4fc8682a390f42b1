// The library's Gaussian blur: its 16.16 kernel, the blur of one line of samples, and the blur of a rectangle of
// an 8-bit grey picture.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The formats the blur method accepts.
inline constexpr TCVPixelFormatSet kBlurFormats{cv8g, cv24RGB};

namespace qm {

// The 16.16 weights w(d) for d = -100 .. 100 of a radius above 0: exp(-(d / radius)^2 / 2) normalised to 65536
// and rounded to the nearest (halves to even). Only the taps -Reach .. Reach take part: Reach is cut back from 100
// while both outer weights are 0.
struct TGaussianKernel
{
    int32_t Reach = 100;
    std::array<uint32_t, 201> Weights{};
    uint32_t At(int64_t d) const { return Weights[static_cast<std::size_t>(d + 100)]; }
};

TGaussianKernel GaussianKernel(double Radius);

// Blurs Count consecutive samples from In into Out (the two may not overlap):
// out[k] = (sum of w(d) x in[clamp(k + d, 0, Count - 1)] + 32768) shr 16, summed in unsigned 32-bit arithmetic,
// so the taps beyond either end read the end sample.
void BlurLine(const TGaussianKernel& Kernel, const uint8_t* In, uint8_t* Out, int64_t Count);

} // namespace qm

// Blurs the inclusive rectangle (x1, y1)-(x2, y2) of a cv8g picture: its rows, then its columns, the rectangle's
// own edge samples standing in for what lies beyond it. The corners are first clamped into the picture; pixels
// outside the rectangle are neither read nor changed. Other formats and a radius of 0 or below change nothing.
void _CVGBlurRect8(TCVBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius);

// Blurs a whole cv24RGB or cv8g picture with the Gaussian of Radius: every row, then every column, each channel a
// line of its own. Progress when OnProgress is set: trunc(r x 100 / (width + height)) after row r, then
// trunc((height + c) x 100 / (width + height)) after column c. Other formats and a radius of 0 or below change
// nothing.
void _CVGBlur(TCVBitmap& Bitmap, double Radius, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
