// Distortions that move pixels by a formula (circular waves, a per-channel radial stretch, the feature-line
// field warp of morphing sequences), rounded corners through the alpha channel, and red-eye removal.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

#include <cstdint>
#include <span>

class TList;

// The formats each method accepts; the frame converts other pictures first. An empty set takes every format.
inline constexpr TCVPixelFormatSet kWaveFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kRadialStretchFormats{cv24RGB};
inline constexpr TCVPixelFormatSet kRoundImageFormats{};
inline constexpr TCVPixelFormatSet kRemoveRedEyesFormats{cv24RGB};

// A line segment of the field warp: start point, then end point, in pixels.
struct TCVLine
{
    int32_t X1;
    int32_t Y1;
    int32_t X2;
    int32_t Y2;
};

// The most lines the field warp reads from each array.
inline constexpr int32_t kMaxWarpLines = 8193;

// Circular waves around the picture's centre: each pixel is sampled bilinearly from the point shifted by
// sin(pi * r / WaveLength + Phase) * Amplitude (Reflect false), or from its offset to the centre scaled by
// |sin(...)| * Amplitude (Reflect true). Distances count in the picture's shape, so a wide picture's fronts
// are circles in stretched coordinates. Only cv24RGB pictures with non-zero Amplitude and WaveLength change.
// Progress after each result row k (bottom-up): trunc(k * 100 / height).
void _wave(TCVBitmap& Bitmap, int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflect,
           TProgressRec& Progress);

// Lens distortion correction: each channel (blue, green, red in that order of passes) takes its byte from the
// centre offset scaled by S = ((a R + b) R + c) R + d, R the distance to the centre over half the shorter side.
// A source outside the picture gives 0 in that channel. The coefficients are a, b, c, d for red, green, blue.
// Only cv24RGB pictures change; the alpha channel is kept. Progress after row y of pass i:
// trunc((H i + y) * 100 / (3 H)).
void _CVRadialStretch(TCVBitmap& Bitmap, double ra, double rb, double rc, double rd, double ga, double gb, double gc,
                      double gd, double ba, double bb, double bc, double bd, const TCVProgressEvent& OnProgress = {},
                      TObject* Sender = nullptr);

// Makes the four corners transparent along cubic curves RoundWidth wide and RoundHeight high, creating the
// alpha channel when missing. Any format; nothing happens for an empty picture or a rounding of 0 or less.
void _CVRoundImage(TCVBitmap& Bitmap, int32_t RoundWidth, int32_t RoundHeight, const TCVProgressEvent& OnProgress = {},
                   TObject* Sender = nullptr);

// Recolours strongly red pixels of x1 <= x < x2, y1 <= y < y2 (clipped to the picture). Only cv24RGB
// pictures change. Progress after row y: trunc((y - y1 + 1) * 100 / (last row - y1 + 0.5)).
void _CVRemoveRedEyes(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// Feature-line morphing: adds Steps - 1 new frames (t = f / Steps) to List, each the picture warped so that
// its features move from SrcLines towards DstLines by t. The first LineCount lines (at most kMaxWarpLines and
// at most each array's size) are used; lines of zero length are skipped, and with no usable line every frame
// is a copy of the picture. List's owner frees the frames. Only cv24RGB pictures give frames.
void CVFields_warp(TCVBitmap& Bitmap, std::span<const TCVLine> SrcLines, std::span<const TCVLine> DstLines,
                   int32_t LineCount, int32_t Steps, TList& List);
