// Blend operations: how one source colour combines with a destination colour, and the cosine table they read.
#pragma once

#include <array>
#include <cstdint>

#include "core/base/defs.h"

enum TCVRenderOperation : uint8_t
{
    cvlNormal,
    cvlAdd,
    cvlSub,
    cvlDiv,
    cvlMul,
    cvlOR,
    cvlAND,
    cvlXOR,
    cvlMAX,
    cvlMIN,
    cvlAverage,
    cvlScreen,
    cvlNegation,
    cvlExclusion,
    cvlOverlay,
    cvlHardLight,
    cvlSoftLight,
    cvlXFader,
    cvlColorEdge,
    cvlColorBurn,
    cvlInverseColorDodge,
    cvlInverseColorBurn,
    cvlSoftDodge,
    cvlSoftBurn,
    cvlReflect,
    cvlGlow,
    cvlFreeze,
    cvlEat,
    cvlSubtractive,
    cvlInterpolation,
    cvlStamp,
    cvlRed,
    cvlGreen,
    cvlBlue,
    cvlHue,
    cvlSaturation,
    cvlColor,
    cvlLuminosity,
};

inline constexpr int32_t kCVRenderOperationCount = 38;

// Entry i is 64 - 64 cos(i pi / 255) rounded, ties to even: 0 at i = 0, 64 in the middle, 128 at i = 255.
// Read by cvlInterpolation. All zero until qm::BuildCosineBlendTable has run.
extern constinit std::array<int32_t, 256> CosineBlendTable;

// Dest becomes Source blended over Dest. An operation outside the enumeration (a damaged layer record) leaves Dest
// as it is.
void CVBlend(const TRGB& Source, TRGB& Dest, TCVRenderOperation RenderOperation);

// The blue, green and red bytes blend as in CVBlend; both alpha bytes stay as they are.
void CVBlendRGBA(const TRGBA& Source, TRGBA& Dest, TCVRenderOperation RenderOperation);

namespace qm {

// Fills CosineBlendTable once per process; later calls return at once. Library start-up calls it, and so does
// the first interpolation blend, so the table is ready even for a blend made before start-up. Thread-safe.
void BuildCosineBlendTable();

// Source over Dest at Opacity (0 to 255), rounded to the nearest level: 255 gives Source exactly and 0 Dest
// exactly, so an opaque pixel drawn with its alpha looks as it does drawn without it.
constexpr uint8_t MixByOpacity(uint8_t Source, uint8_t Dest, uint32_t Opacity)
{
    return static_cast<uint8_t>((Source * Opacity + Dest * (255u - Opacity) + 127u) / 255u);
}

} // namespace qm
