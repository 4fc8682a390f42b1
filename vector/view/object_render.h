// The geometry of object drawing that stands on its own: the triangle of a line-end shape, and coordinate sums
// held at the ends of the range.
#pragma once

#include "platform/base/types.h"
#include "vector/objects/vector_object.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qm {

// The triangle of a line-end shape at End for the line toward Other, Width across and Length along the line
// (offsets truncated toward zero): an inward arrow has its base across End and its tip Length inside the line,
// an outward arrow its tip on End and its base Length inside. A line of no length is taken to run straight up
// from End. Empty for cvsNONE and unknown shapes.
std::optional<std::array<TPoint, 3>> LineEndTriangle(TPoint End, TPoint Other, TCVShape Shape, int32_t Width,
                                                     int32_t Length);

// V + Delta, and the distance from A to B, held at the ends of the 32-bit range: an object's corners may lie
// anywhere in it, and a drawing past the range's end has nothing more to show.
int32_t ShiftedCoordinate(int32_t V, int32_t Delta);
int32_t SpanBetween(int32_t A, int32_t B);

} // namespace qm
