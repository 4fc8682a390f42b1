// The magic wand's outline: the polygon along the pixel edges round a region, as the walk over the cracks between
// its pixels and the others gives it.
#pragma once

#include "core/base/defs.h"
#include "processing/analysis/wand_region.h"

#include <vector>

namespace qm {

// The outline of the region's pixels in Box (the smallest box round them): corners at whole pixel coordinates,
// neighbouring vertices repeated where a corner is cut, holes not followed. With MaxFilter every region pixel
// first grows to its 3 x 3 block, cut to Box. Box must not be empty.
std::vector<TPoint> TraceWandOutline(const TRegionBits& Region, const TPixelBox& Box, bool MaxFilter);

} // namespace qm
