// The box of a polyline without vertices, shared by the calls that build polylines vertex by vertex.
#pragma once

#include "platform/base/types.h"
#include "vector/objects/vector_object.h"

namespace qm {

// The extent of no vertices: inverted, so that the first vertex added becomes the whole box.
inline constexpr TRect kEmptyPolylineBox{1000000, 1000000, -1000000, -1000000};

// A polyline without vertices: none, no base box, and the empty extent as its box.
inline void ClearPolyline(TCVVObject& Object)
{
    Object.PolylinePoints.clear();
    Object.PolylineBaseBox = TRect{};
    Object.x1 = kEmptyPolylineBox.Left;
    Object.y1 = kEmptyPolylineBox.Top;
    Object.x2 = kEmptyPolylineBox.Right;
    Object.y2 = kEmptyPolylineBox.Bottom;
}

} // namespace qm
