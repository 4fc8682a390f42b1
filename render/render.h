// The renderer's shared pieces: the work of one call after clipping, the per-format row kernels, the level
// mapping and the channel adjustment that TCVBitmap::RenderToTCVBitmap (declared in core/bitmap/bitmap.h) uses.
//
// Tables. A call can hand three tables back to its caller (FreeTables false) for reuse on the next paint of the
// same geometry: the destination row addresses (one per destination row), and the column and row tables (the
// source column or row shown at each destination column or row, the first entry belonging to the first column
// or row drawn). The caller releases them with std::free.
#pragma once

#include "core/bitmap/bitmap.h"
#include "core/colour/blend.h"

#include <array>
#include <cstdint>

namespace qm {

// 1:1 in the renderer's 16.14 fixed-point zoom factors.
inline constexpr int32_t kRenderZoomOne = 16384;

// One call's drawing after clipping and table building: destination rows Y1..Y2 and columns X1..X2 (inclusive).
struct TRenderRows
{
    TCVBitmap* Source = nullptr;
    uint8_t* const* ScanLine = nullptr; // destination row addresses, indexed by destination row
    int64_t DestRowLen = 0;             // bytes a repeated destination row copies
    // Entry k: the source column of destination column X1 + k (row Y1 + k). Both nil for the plain 1:1 copy of
    // a cv24RGB picture, whose source starts at column X1 - XDst + XSrc of row y - YDst + YSrc.
    const int32_t* XTable = nullptr;
    const int32_t* YTable = nullptr;
    int32_t XSrc = 0;
    int32_t YSrc = 0;
    int32_t XDst = 0;
    int32_t YDst = 0;
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = -1;
    int32_t Y2 = -1;
    bool SolidBackground = false;
    TCVRenderOperation RenderOperation = cvlNormal;
    // Blending by opacity: o = min(Transparency, the source pixel's alpha) when AlphaUsed, else Transparency.
    bool BlendByOpacity = false;
    int32_t Transparency = 255;
    bool AlphaUsed = false;
};

// Draws the rows with the kernel of the source's pixel format. A format without a kernel draws nothing.
void RenderRows(const TRenderRows& Job);

// Offsets and contrast of the 8-bit colour formats as one table per channel (0 red, 1 green, 2 blue):
// c' = clamp(((c + offset - 128) * k) div 65536 + 128) with k the contrast factor in 16.16 fixed point.
struct TChannelAdjust
{
    std::array<std::array<uint8_t, 256>, 3> Table{};
};

TChannelAdjust MakeChannelAdjust(const TCVBitmap& Source);

// The contrast factor: (contrast / 10 + 1) for contrast >= 0, else 1 - sqrt(-contrast) / 10.
double ContrastFactor(int32_t RenderContrast);

// One channel of a cv48RGB pixel, offset and contrast applied, as a byte.
uint8_t AdjustChannel16(uint16_t Value, int32_t Offset, double Factor);

// How the cv8g, cv16g and cv32f samples become grey bytes: between RenderBlack and RenderWhite when they differ,
// else the sample itself (8 bits), its high byte (16 bits) or the sample times 255 (float). Results outside
// 0..255 are clamped.
struct TLevelMapping
{
    bool Active = false;
    double Black = 0;
    double White = 0;
};

TLevelMapping LevelMappingOf(const TCVBitmap& Source);
uint8_t MapIntegerLevel(const TLevelMapping& Levels, int32_t Sample, bool SixteenBits);
uint8_t MapFloatLevel(const TLevelMapping& Levels, float Sample);

} // namespace qm
