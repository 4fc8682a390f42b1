// The selection of the picture view as far as the view's structure holds it: the options and coordinate base, and
// the animated polygons whose first entry is the selection polygon.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <vector>

enum TCVSelectionOptionsItem : uint8_t
{
    cvsoAnimated,
    cvsoSizeable,
    cvsoMoveable,
    cvsoFilled,
    cvsoCutBorders,
    cvsoMarkOuter,
    cvsoCanScroll,
    cvsoSelectTranspLayers,
    cvsoRightButtonSelectLayers,
};
// A 16-bit set: the members above and room to 16.
using TCVSelectionOptions = TSet<TCVSelectionOptionsItem, 16>;

enum TCVSelectionBase : uint8_t
{
    cvsbClientArea,
    cvsbBitmap,
};

// One animated polygon of the view, in pixels of the current layer's bitmap. A point whose x and y are both
// 1048575 separates closed sub-polygons.
struct TCVAnimPolygon
{
    static constexpr int32_t kBreak = 1048575;

    std::vector<TPoint> Points;
    TColor Color1 = 0x000000;
    TColor Color2 = 0xFFFFFF;
    bool Animated = true;
    int32_t Phase = 0;
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    bool Enabled = false;
    bool Sizeable = true;

    int32_t PointCount() const { return static_cast<int32_t>(Points.size()); }
    // No points, hidden.
    void Clear()
    {
        Points.clear();
        X1 = Y1 = X2 = Y2 = 0;
        Enabled = false;
    }
};
