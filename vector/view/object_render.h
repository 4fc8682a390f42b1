// The geometry of object drawing that stands on its own: the triangle of a line-end shape.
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

} // namespace qm
