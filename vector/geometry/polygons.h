// Outline algorithms on integer vertex lists: fewer vertices by growing tolerance, and pixel staircases turned
// into straight pieces.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qm {

// One round at tolerance T: a radial pre-filter (a vertex closer than T to the last kept one goes, the first and
// last always stay), then Douglas-Peucker on what is left (a vertex farther than T from the segment of its span
// is kept, the first farthest on ties).
std::vector<TPoint> SimplifyRound(std::span<const TPoint> Points, double T);

// True when the outline's vertices lie within a square of 2^24 pixels a side. Outlines come from files; the
// rounds of simplification grow with the span, and the straightening's unit steps and cross products with it too.
bool OutlineSpanFits(std::span<const TPoint> Outline);

// Rounds at tolerance 0.1, 0.2, ... until at most MaxPoints vertices remain; a MaxPoints below 2 stops at the
// first and last vertices, the least any round leaves. An outline whose span does not fit comes back unchanged.
std::vector<TPoint> SimplifyOutline(std::vector<TPoint> Points, int32_t MaxPoints);

// The straight pieces of a closed outline that walks along pixel edges (an edge longer than one pixel counts as
// that many unit steps, a repeated vertex as none), as vertices in pixels. Nothing (no value) when the pieces
// would need as many vertices as the outline has, when 2 or fewer result, when the outline turns straight back
// on itself and so is no pixel outline, or when its span does not fit or it walks more than 2^22 unit steps.
std::optional<std::vector<TPoint>> StraightenStaircase(std::span<const TPoint> Outline);

} // namespace qm
