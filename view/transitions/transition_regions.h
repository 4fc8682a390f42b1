// The regions the clipping transition effects reveal the next picture through, in frame pixels.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/region.h"

#include <cstdint>

namespace qm {

// Bars 5 pixels thick on a 10-pixel pitch, rows (horizontal kind) and columns (vertical kind), each kind 0
// (none) or 1 .. 5: 1 from the right (bottom), 2 from the left (top), 3 from both sides on alternate bars,
// 4 left then right, 5 right then left. The reach AX (AY) runs to W (H) over the first phase and to 2W (2H) over
// the second, which fills the bars between; Tail closes a bar's last pixels early.
TRegion BarsRegion(int32_t AX, int32_t AY, int32_t W, int32_t H, int32_t Tail, int32_t HorizontalKind,
                   int32_t VerticalKind);
// Ragged strips 5 pixels apart with a random edge: kind 1 from the right (bottom), 2 from the left (top), 3 out
// from the centre line, 4 in from both sides; 0 none. Draws from the program's random generator.
TRegion ShredsRegion(int32_t AX, int32_t AY, int32_t W, int32_t H, int32_t HorizontalKind, int32_t VerticalKind);
// A wipe with a speckled edge: kind 1 from the right (bottom), any other non-zero kind from the left (top).
// Draws from the program's random generator.
TRegion SpecklesRegion(int32_t AX, int32_t AY, int32_t W, int32_t H, int32_t HorizontalKind, int32_t VerticalKind);
TRegion TriangleRegion(TPoint A, TPoint B, TPoint C);
// The centre followed by N points of the circle of radius R from Start towards End (radians), the last one a
// step short of End; empty for N below 2.
TRegion SectorRegion(int32_t CX, int32_t CY, int32_t R, int32_t N, double Start, double End);

} // namespace qm
